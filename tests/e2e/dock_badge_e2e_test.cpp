// The dock badge on the session bus: what the launcher entry receives, and no bus at all.
// The badge talks to the bus through the main context, which the test turns itself.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app_process.hpp"
#include "platform/gtk/dock_badge.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

// A missing file gives an empty string, so a caller just keeps polling.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Polls the file every 20 ms until the text shows or the limit passes.
bool wait_for_text(const std::filesystem::path& path, std::string_view text,
                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (read_file(path).find(text) != std::string::npos) {
            return true;
        }
        // Dispatches every pending main-context source without blocking; the badge's bus traffic
        // only moves while this runs.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(DockBadge, PublishesTheCountToTheLauncherEntryAndKeepsTheLabel) {
    // Needs a private session bus, so nothing reaches the user's real dock.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    const auto log = std::filesystem::temp_directory_path() /
                     ("quillmere-badge-" + std::to_string(getpid()) + ".log");
    // The monitor only logs LauncherEntry traffic, written to a log that the test then reads.
    AppProcess monitor("/bin/sh", {"-c",
                                   "exec dbus-monitor --session "
                                   "\"interface='com.canonical.Unity.LauncherEntry'\" > " +
                                       log.string()});
    // NameAcquired shows the monitor has connected, so no later Update signal is missed.
    ASSERT_TRUE(wait_for_text(log, "NameAcquired", 10s)) << "dbus-monitor did not start";

    platform::gtk::DockBadge badge("application://quillmere.desktop");
    badge.set_label("5");
    ASSERT_TRUE(wait_for_text(log, "int64 5", 10s)) << read_file(log);
    badge.set_label(std::nullopt);
    // Clearing the label still sends a message; here it shows as a boolean false.
    ASSERT_TRUE(wait_for_text(log, "boolean false", 10s)) << read_file(log);
    badge.set_label("-3");
    EXPECT_EQ(badge.label(), "-3");

    ASSERT_TRUE(wait_for_text(log, "int64 -3", 10s)) << read_file(log);
    const auto text = read_file(log);
    EXPECT_NE(text.find("member=Update"), std::string::npos);
    EXPECT_NE(text.find("string \"application://quillmere.desktop\""), std::string::npos);
    // 5 shown, then cleared (hidden), then -3 shown.
    const auto five = text.find("int64 5");
    const auto cleared = text.find("boolean false");
    const auto minus_three = text.find("int64 -3");
    ASSERT_NE(five, std::string::npos);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_LT(five, cleared);
    EXPECT_LT(cleared, minus_three);
    std::filesystem::remove(log);
}

TEST(DockBadge, WithoutASessionBusTheLabelIsStillKept) {
    // Saved so the address can be put back for the other tests.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = bus == nullptr ? "" : bus;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // With both unset there is no session bus to find, yet `label()` must still return what was
    // set.
    unsetenv("XDG_RUNTIME_DIR");
    platform::gtk::DockBadge badge("application://quillmere.desktop");
    badge.set_label("7");
    EXPECT_EQ(badge.label(), "7");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

}  // namespace
}  // namespace velto::e2e
