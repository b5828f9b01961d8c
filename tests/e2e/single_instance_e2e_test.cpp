// One client per user: a second start on the same session bus brings the running client's main
// window to the front and ends with 0, with no window or website data of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "app_process.hpp"
#include "platform/gtk/desktop_instance.hpp"
#include "private_bus.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;
using platform::gtk::DesktopInstance;

constexpr std::string_view kInUse = " is in use by another running client";

// Every entry below `folder` with its size (files) and last change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> snapshot(
    const std::filesystem::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries[entry.path().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                          entry.last_write_time()};
    }
    return entries;
}

class SingleInstance : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        std::filesystem::create_directories(home_);
        std::ofstream(home_ / "page.html") << "<!doctype html><title>e2e</title><p>hello</p>";
    }
    void TearDown() override { remove_test_folder(home_); }

    // A start with its website data under `data` in the test's folder and its standard error
    // in <log>.log there, on the bus at `bus`, or told of none (the runtime folder holds no bus
    // either).
    std::unique_ptr<AppProcess> start(const std::string& data,
                                      const std::optional<std::string>& bus,
                                      const std::string& log) const {
        std::vector<std::string> arguments{"-c", "exec \"$@\" 2>\"$0\"",
                                           (home_ / (log + ".log")).string(), "/usr/bin/env"};
        std::map<std::string, std::string> environment{
            {"XDG_DATA_HOME", (home_ / data / "data").string()},
            {"XDG_CACHE_HOME", (home_ / data / "cache").string()},
            {"XDG_RUNTIME_DIR", home_.string()}};
        if (bus) {
            environment["DBUS_SESSION_BUS_ADDRESS"] = *bus;
        } else {
            arguments.insert(arguments.end(), {"-u", "DBUS_SESSION_BUS_ADDRESS"});
        }
        arguments.insert(arguments.end(),
                         {QUILLMERE_E2E_APP, "file://" + (home_ / "page.html").string()});
        return std::make_unique<AppProcess>("/bin/sh", arguments, environment);
    }
    std::unique_ptr<AppProcess> start(const std::string& data, bool bus = true) const {
        return start(data,
                     bus ? std::optional<std::string>(std::getenv("DBUS_SESSION_BUS_ADDRESS"))
                         : std::nullopt,
                     data);
    }
    std::string said(const std::string& log) const { return read_file(home_ / (log + ".log")); }
    // The folder the client locks when its website data is under `data`.
    std::string locked_folder(const std::string& data) const {
        return (home_ / data / "data" / "com.quillmere.org").string();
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
    EXPECT_EQ(first->wait_for_child(60s), 0);
    EXPECT_EQ(second->wait_for_child(60s), 0);
}

// The bus cannot hand the start over to a client that does not answer; its locked data keeps
// the start from opening a second engine on it.
TEST_F(SingleInstance, AStartThatCannotReachAStoppedClientEndsWithoutTouchingItsData) {
    PrivateBus bus;
    const auto first = start("shared", bus.address(), "first");
    const auto window = display_.wait_for_window(first->pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window appeared";
    ASSERT_EQ(kill(first->pid(), SIGSTOP), 0);
    // Its engine's own processes run on: what they write by themselves is done first.
    auto before = snapshot(home_ / "shared");
    auto unchanged_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(wait_until(
        [&] {
            auto now = snapshot(home_ / "shared");
            if (now != before) {
                before = std::move(now);
                unchanged_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchanged_since > 1s;
        },
        20s));

    const auto second = start("shared", bus.address(), "second");
    // The hand-over's bound, and the time a process takes to start on a busy machine (seen over
    // ten seconds while a build ran beside the tests).
    EXPECT_EQ(second->wait(DesktopInstance::kHandOverBound + 30s), 101) << said("second");
    EXPECT_NE(said("second").find(locked_folder("shared") + std::string(kInUse)), std::string::npos)
        << said("second");
    EXPECT_EQ(snapshot(home_ / "shared"), before) << "the second start touched the data";

    ASSERT_EQ(kill(first->pid(), SIGCONT), 0);
    EXPECT_FALSE(first->wait(1s)) << "the first client ended";
    display_.request_close(window->id);
    EXPECT_EQ(first->wait(60s), 0);
}

// Without a bus the lock is all there is; the kernel drops it with a killed client.
TEST_F(SingleInstance, WithoutABusASecondStartOnTheSameDataEndsAndAKilledClientsDataIsFree) {
    const auto first = start("shared", std::nullopt, "first");
    ASSERT_TRUE(display_.wait_for_window(first->pid(), "Quillmere", 60s));

    const auto second = start("shared", std::nullopt, "second");
    EXPECT_EQ(second->wait(20s), 101) << said("second");
    EXPECT_NE(said("second").find(locked_folder("shared") + std::string(kInUse)), std::string::npos)
        << said("second");
    EXPECT_TRUE(first->running());

    ASSERT_EQ(kill(first->pid(), SIGKILL), 0);
    first->wait_for_child(20s);
    const auto third = start("shared", std::nullopt, "third");
    const auto window = display_.wait_for_window(third->pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << said("third");
    display_.request_close(window->id);
    // As above, the bus the libraries may launch for the display outlives the client.
    EXPECT_EQ(third->wait_for_child(60s), 0);
}

}  // namespace
}  // namespace velto::e2e
