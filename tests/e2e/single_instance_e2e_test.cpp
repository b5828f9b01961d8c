// One client per user: a second start on the same session bus brings the running client's main
// window to the front and ends with 0, with no window or website data of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app_process.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        std::filesystem::create_directories(home_);
        std::ofstream(home_ / "page.html") << "<!doctype html><title>e2e</title><p>hello</p>";
    }
    void TearDown() override { remove_test_folder(home_); }

    // A start whose website data goes under `name` in the test's folder; without the bus, it
    // is told of none (the runtime folder holds no bus either).
    std::unique_ptr<AppProcess> start(const std::string& name, bool bus = true) const {
        std::vector<std::string> arguments{QUILLMERE_E2E_APP,
                                           "file://" + (home_ / "page.html").string()};
        if (!bus) {
            arguments.insert(arguments.begin(), {"-u", "DBUS_SESSION_BUS_ADDRESS"});
        }
        return std::make_unique<AppProcess>(
            "/usr/bin/env", arguments,
            std::map<std::string, std::string>{
                {"XDG_DATA_HOME", (home_ / name / "data").string()},
                {"XDG_CACHE_HOME", (home_ / name / "cache").string()},
                {"XDG_RUNTIME_DIR", home_.string()}});
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-single-e2e-" + std::to_string(getpid()));
    XDisplay display_;
};

TEST_F(SingleInstance, ASecondStartBringsTheRunningClientForwardAndEndsWithZero) {
    const auto first = start("first");
    const auto window = display_.wait_for_window(first->pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window appeared";
    // Another client's window over it, as after the user turned to something else.
    const auto cover = display_.cover_screen();
    ASSERT_TRUE(display_.stacked_above(cover, window->id));

    // Its own data folders, so that anything it wrote would show.
    const auto second = start("second");
    EXPECT_EQ(second->wait(60s), 0);
    EXPECT_TRUE(wait_until([&] { return display_.stacked_above(window->id, cover); }, 60s))
        << "the main window was not brought to the front";
    EXPECT_FALSE(std::filesystem::exists(home_ / "second"));
    EXPECT_TRUE(first->running());
    EXPECT_EQ(std::ranges::count_if(display_.windows_of(first->pid()), &XWindowInfo::mapped), 1);

    display_.request_close(window->id);
    EXPECT_EQ(first->wait(60s), 0);
}

// Nothing may launch a bus of its own (the display would offer one to every later start).
TEST_F(SingleInstance, WithoutASessionBusEachStartRunsOnItsOwn) {
    const auto first = start("first", false);
    const auto second = start("second", false);
    const auto first_window = display_.wait_for_window(first->pid(), "Quillmere", 60s);
    const auto second_window = display_.wait_for_window(second->pid(), "Quillmere", 60s);
    ASSERT_TRUE(first_window && second_window);

    display_.request_close(first_window->id);
    display_.request_close(second_window->id);
    // The libraries launch a session bus for the display, which outlives both until their end.
    EXPECT_TRUE(wait_until([&] { return !first->running() && !second->running(); }, 60s));
    EXPECT_EQ(first->exit_status(), 0);
    EXPECT_EQ(second->exit_status(), 0);
}

}  // namespace
}  // namespace velto::e2e
