// A test folder that cannot be removed fails the test, naming what was left and the process
// that held it, instead of throwing out of the clean-up.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "app_process.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file system mounted inside the folder cannot be removed with it, whatever the rights.
TEST(TestFolder, OneThatCannotGoNamesWhatWasLeftAndWhoHeldIt) {
    const auto folder =
        fs::temp_directory_path() / ("quillmere-test-folder-e2e-" + std::to_string(::getpid()));
    const auto mounted = folder / "mounted";
    fs::create_directories(mounted);
    if (::mount("tmpfs", mounted.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        const std::string why = std::strerror(errno);
        remove_test_folder(folder);
        GTEST_SKIP() << "cannot mount a tmpfs: " << why;
    }
    write_whole_file(mounted / "ready", "");
    {
        AppProcess holder(
            "/bin/sh", {"-c", "cd \"$0\" && echo > started && exec sleep 120", mounted.string()});
        ASSERT_TRUE(wait_for_file(mounted / "started", 60s));
        const std::string holder_name = " " + std::to_string(holder.pid()) + " (sleep)";
        EXPECT_NONFATAL_FAILURE(remove_test_folder(folder), holder_name);
        EXPECT_NONFATAL_FAILURE(remove_test_folder(folder), "left: mounted\n");
    }
    ::umount2(mounted.c_str(), MNT_DETACH);
    remove_test_folder(folder);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace velto::e2e
