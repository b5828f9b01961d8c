// Installing over a copied install directory: the new tree arrives whole or not at all.
#include "plugins/updater/update_install.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "update_archive.hpp"

extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Runs the argument vector without its first element ("/usr/bin/pkexec"), as an agent that
// grants would.
bool run_without_pkexec(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        argv.push_back(const_cast<char*>(arguments[i].c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    return arguments.at(0) == "/usr/bin/pkexec" &&
           posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class UpdateInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("update-install-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        bundle_ = root_ / "install dir 'with\" quote\\";
        fs::create_directories(bundle_);
        std::ofstream(bundle_ / "quillmere") << "old program";
        std::ofstream(bundle_ / "old-only") << "old";
        environment_.temporary_folder = root_ / "tmp";
        environment_.home = root_ / "home";
        environment_.run = run_without_pkexec;
    }
    void TearDown() override { fs::remove_all(root_); }

    void expect_old_app_untouched() const {
        EXPECT_EQ(read_file(bundle_ / "quillmere"), "old program");
        EXPECT_TRUE(fs::exists(bundle_ / "old-only"));
        EXPECT_FALSE(fs::exists(bundle_ / "marker"));
    }
    void expect_nothing_left_in_temporary_folder() const {
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
        for (const auto& entry : fs::directory_iterator(root_)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "tmp" || entry.path() == bundle_) << name << " left behind";
        }
    }

    static std::string new_app() {
        return test::make_update_archive({
            {"Quillmere.app/", Kind::folder, "", 0755},
            {"Quillmere.app/quillmere", Kind::file, "new program", 04755},
            {"Quillmere.app/marker", Kind::file, "new", 0644},
            {"Quillmere.app/lib/", Kind::folder, "", 0755},
            {"Quillmere.app/lib/link", Kind::symlink, "../marker"},
            {"Quillmere.app/again", Kind::hardlink, "Quillmere.app/marker"},
        });
    }

    fs::path root_;
    fs::path bundle_;
    InstallEnvironment environment_;
};

TEST_F(UpdateInstall, ReplacesTheDirectoryWithTheArchivesContent) {
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "quillmere"), "new program");
    EXPECT_EQ(read_file(bundle_ / "lib/link"), "new");
    EXPECT_EQ(read_file(bundle_ / "again"), "new");
    EXPECT_FALSE(fs::exists(bundle_ / "old-only"));
    EXPECT_EQ(fs::status(bundle_ / "quillmere").permissions(), fs::perms(0755))
        << "set-user-id dropped";
    expect_nothing_left_in_temporary_folder();
}

TEST_F(UpdateInstall, RefusesEntriesThatLeaveTheDirectory) {
    const struct {
        const char* name;
        ArchiveEntry entry;
    } cases[] = {
        {"absolute", {"/tmp/escaped", Kind::file, "x"}},
        {"dot dot", {"Quillmere.app/../../escaped", Kind::file, "x"}},
        {"link outside", {"Quillmere.app/l", Kind::symlink, "../../escaped"}},
        {"absolute link", {"Quillmere.app/l", Kind::symlink, "/etc/passwd"}},
        {"hard link outside", {"Quillmere.app/h", Kind::hardlink, "../../escaped"}},
        {"absolute hard link", {"Quillmere.app/h", Kind::hardlink, "/etc/passwd"}},
        {"fifo", {"Quillmere.app/f", Kind::fifo}},
        {"device", {"Quillmere.app/d", Kind::device}},
    };
    for (const auto& c : cases) {
        const auto archive =
            test::make_update_archive({{"Quillmere.app/marker", Kind::file, "new"}, c.entry});
        const auto installed = install_update(bytes_of(archive), bundle_, environment_);
        EXPECT_FALSE(installed) << c.name;
        expect_old_app_untouched();
        expect_nothing_left_in_temporary_folder();
        EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.name;
    }
}

TEST_F(UpdateInstall, AFailureAtAnyStepLeavesTheOldAppInPlace) {
    const struct {
        InstallStep step;
        std::errc error;
        const char* text;
    } cases[] = {
        {InstallStep::make_directory, std::errc::no_space_on_device, "No space left on device"},
        {InstallStep::unpack, std::errc::io_error, "injected failure"},
        {InstallStep::swap, std::errc::io_error, "Input/output error (os error 5)"},
        // Permission denied takes the administrator path, which fails without an agent.
        {InstallStep::swap, std::errc::permission_denied, "Failed to move the new app into place"},
    };
    for (const auto& c : cases) {
        environment_.fault = [&](InstallStep step) -> std::optional<std::error_code> {
            if (step == c.step ||
                (c.error == std::errc::permission_denied && step == InstallStep::admin_move)) {
                return std::make_error_code(c.error);
            }
            return std::nullopt;
        };
        const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
        ASSERT_FALSE(installed);
        EXPECT_NE(installed.error().find(c.text), std::string::npos) << installed.error();
        expect_old_app_untouched();
        expect_nothing_left_in_temporary_folder();
    }
}

TEST_F(UpdateInstall, MovesAsideWhereTheFileSystemCannotExchange) {
    environment_.fault = [](InstallStep step) -> std::optional<std::error_code> {
        if (step == InstallStep::swap) {
            return std::make_error_code(std::errc::invalid_argument);
        }
        return std::nullopt;
    };
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "marker"), "new");
    expect_nothing_left_in_temporary_folder();
}

TEST_F(UpdateInstall, AdministratorMoveAddressesExactlyTheBundlePath) {
    environment_.fault = [](InstallStep step) -> std::optional<std::error_code> {
        if (step == InstallStep::swap) {
            return std::make_error_code(std::errc::permission_denied);
        }
        return std::nullopt;
    };
    std::vector<std::vector<std::string>> asked;
    environment_.run = [&](const std::vector<std::string>& arguments) {
        asked.push_back(arguments);
        return run_without_pkexec(arguments);
    };
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "marker"), "new");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].at(3), "--");
    EXPECT_EQ(asked[0].at(4), bundle_.string());
    EXPECT_EQ(asked[1].at(5), bundle_.string());
    expect_nothing_left_in_temporary_folder();
}

TEST_F(UpdateInstall, RefusesDirectoriesSharedWithOtherPrograms) {
    fs::create_directories(environment_.home);
    for (const fs::path& shared :
         {fs::path("/usr/bin"), fs::path("/"), environment_.home, environment_.temporary_folder}) {
        EXPECT_TRUE(refuse_install_target(shared, environment_)) << shared;
    }
    EXPECT_FALSE(refuse_install_target(bundle_, environment_));
    EXPECT_FALSE(install_update(bytes_of(new_app()), "/usr/bin", environment_));
}

}  // namespace
}  // namespace velto
