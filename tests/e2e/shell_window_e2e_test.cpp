// The real client under Xvfb: its main window, what it has loaded once that shows, and how
// closing windows ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_process.hpp"
#include "test_folder.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

class ShellWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() /
                ("quillmere-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(home_);
        page_ = home_ / "page.html";
        std::ofstream(page_) << "<!doctype html><title>e2e</title><p>hello</p>";
    }
    void TearDown() override { remove_test_folder(home_); }

    std::map<std::string, std::string> environment() const {
        return {{"XDG_DATA_HOME", (home_ / "data").string()},
                {"XDG_CACHE_HOME", (home_ / "cache").string()}};
    }
    std::string page_url() const { return "file://" + page_.string(); }

    static std::string mapped_files(pid_t pid) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str();
    }

    XDisplay display_;
    std::filesystem::path home_;
    std::filesystem::path page_;
};

TEST_F(ShellWindowTest, TheMainWindowShowsWithItsTitleAndSizeAndClosingItEndsWithZero) {
    AppProcess app(QUILLMERE_E2E_APP, {page_url()}, environment());
    const auto window = display_.wait_for_window(app.pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window appeared";
    // Each of these is loaded with its first use, and no page has asked for any: the updater's
    // HTTP stack, its signature check and its archive reader, and the notifier.
    const std::string mapped = mapped_files(app.pid());
    for (const char* library : {"libcurl", "libsodium", "libarchive", "libnotify"}) {
        EXPECT_EQ(mapped.find(library), std::string::npos) << library << " is mapped";
    }
    EXPECT_EQ(window->width, 1600);
    // The menu bar comes on top of the 900-point content area (measured by the windows test).
    EXPECT_GT(window->height, 900);

    display_.request_close(window->id);
    EXPECT_EQ(app.wait(60s), 0);
}

TEST_F(ShellWindowTest, ASecondWindowKeepsTheProcessRunningUntilItIsClosedToo) {
    AppProcess app(QUILLMERE_E2E_APP, {page_url(), "--second-window", page_url()}, environment());
    const auto main = display_.wait_for_window(app.pid(), "Quillmere", 60s);
    const auto meeting = display_.wait_for_window(app.pid(), "Meeting", 60s);
    ASSERT_TRUE(main && meeting);

    display_.request_close(main->id);
    EXPECT_FALSE(app.wait(2s)) << "ended with the first window";
    ASSERT_TRUE(app.running());

    display_.request_close(meeting->id);
    EXPECT_EQ(app.wait(60s), 0);
}

}  // namespace
}  // namespace velto::e2e
