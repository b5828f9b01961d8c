// Windows as a page of the main window meets them in the real client: listing, the meeting
// window and its label, sizes, refusals, the dock badge on the session bus (also a slow one),
// the maximize toggle of a drag region, and how the main window fits the desktop: its theme,
// its content area at scale 1 and 2, and key presses the page takes or leaves to the menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <X11/keysym.h>

#include "app_process.hpp"
#include "bus_monitor.hpp"
#include "fake_appearance_portal.hpp"
#include "held_bus.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"
#include "window_state_agent.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The meeting window's label as the page must report it: once among the listed windows, and again
// inside the refusal of a second window with the same label.
constexpr const char* kMeeting = "meeting-ckq7f2x9a0001abcdefghijkl";

// Builds the shape a report gives a refused promise, {"rejected": reason}, so expectations compare
// whole JSON values instead of picking out the text.
json rejected(std::string reason) {
    return {{"rejected", std::move(reason)}};
}

// Each test gets its own folder under the temp directory, which holds the results directory the
// app writes its phase reports to and the XDG data, cache and config homes the app is started
// with.
class WindowsE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart; tests inside one
        // process run one after another, and TearDown removes the folder between them.
        home_ = std::filesystem::temp_directory_path() /
                ("quillmere-windows-e2e-" + std::to_string(getpid()));
        // The results directory must exist before the app starts, since the report plug-in writes
        // its phase files straight into it.
        std::filesystem::create_directories(home_ / "results");
    }
    void TearDown() override { remove_test_folder(home_); }

    // The page's report of `phase`, or null when none came (or the page failed).
    json report(const std::string& phase, std::chrono::milliseconds limit = 60s) {
        // The 60 second default fits phases that wait on startup; the badge test passes a shorter
        // limit because a late answer there is itself the failure.
        return wait_for_report(home_ / "results", phase, limit);
    }

    // Points the client's data, cache and config at the test folder, which is where
    // desktop_settings writes the toolkit's settings.ini.
    std::map<std::string, std::string> environment() const {
        return {{"XDG_DATA_HOME", (home_ / "data").string()},
                {"XDG_CACHE_HOME", (home_ / "cache").string()},
                {"XDG_CONFIG_HOME", (home_ / "config").string()}};
    }

    // The toolkit's settings of the desktop the client starts on.
    void desktop_settings(std::string_view lines) {
        // GTK 3 reads gtk-3.0/settings.ini under XDG_CONFIG_HOME, so this must be written before
        // the app is started for it to take effect.
        std::filesystem::create_directories(home_ / "config" / "gtk-3.0");
        std::ofstream(home_ / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\n" << lines;
    }

    std::filesystem::path home_;
};

// Runs the default main.html page; the bus monitor, the state agent and the X connection are all
// set up before the app starts, so none of them misses what the page does early.
TEST_F(WindowsE2e, APageListsOpensAndMeasuresWindowsSetsTheBadgeAndTogglesMaximize) {
    // The badge travels on the session bus; without one the monitor's log could never show the
    // count.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    const auto bus_log = home_ / "bus.log";
    // Started before the app so the log holds every launcher-entry signal from the first; the
    // handle is kept for the whole test so monitoring continues.
    const auto monitor = monitor_launcher_entry(bus_log);
    // Xvfb has no window manager, so the agent stands in for the one that would carry out the drag
    // region's maximize and restore.
    WindowStateAgent agent;
    XDisplay display;
    AppProcess app(WINDOWS_E2E_APP, {(home_ / "results").string()}, environment());

    // "opened" is the page's first phase; when it is null the page never got that far, so the test
    // stops here instead of repeating that failure in every later check.
    const json opened = report("opened");
    ASSERT_TRUE(opened.is_object()) << "the page reported nothing";
    EXPECT_EQ(opened["before"], json({"main"}));
    EXPECT_EQ(opened["create"], json({{"resolved", nullptr}}));
    EXPECT_EQ(opened["listed"].size(), 2u);
    EXPECT_NE(std::ranges::find(opened["listed"], json(kMeeting)), opened["listed"].end());
    EXPECT_EQ(opened["second"],
              rejected(std::string("a webview with label `") + kMeeting + "` already exists"));
    EXPECT_EQ(opened["webviews"].size(), 2u);
    // show, setFocus and print exist but are refused by the access rules, while set_overlay_icon
    // is no command at all and create_webview is left out of the build; each kind of refusal has
    // its own exact text.
    EXPECT_EQ(opened["show"], rejected("Command plugin:window|show not allowed by ACL"));
    EXPECT_EQ(opened["setFocus"], rejected("Command plugin:window|set_focus not allowed by ACL"));
    EXPECT_EQ(opened["print"], rejected("Command plugin:webview|print not allowed by ACL"));
    EXPECT_EQ(opened["overlay"], rejected("Command set_overlay_icon not found"));
    EXPECT_EQ(opened["createWebview"],
              rejected("runtime error: `create_webview` is not part of this build"));
    EXPECT_EQ(opened["badge"], json({{"resolved", nullptr}}));
    EXPECT_EQ(opened["mainInner"], json({{"width", 1600}, {"height", 900}}));
    EXPECT_EQ(opened["meetingInner"], json({{"width", 800}, {"height", 600}}));
    EXPECT_EQ(opened["meetingTitle"], "Meeting");
    EXPECT_EQ(opened["scale"], 1.0);
    // The outer width may include a frame, so only a lower bound of the 1600 inner width is
    // checked.
    EXPECT_TRUE(opened["mainOuter"]["width"].get<int>() >= 1600) << opened["mainOuter"];
    EXPECT_TRUE(opened["mainPosition"].contains("x") && opened["mainPosition"].contains("y"));
    EXPECT_EQ(opened["primary"]["size"], json({{"width", 1920}, {"height", 1080}}));
    EXPECT_GT(opened["webviewSize"]["height"].get<int>(), 0) << opened["webviewSize"];

    // The badge's count reached the launcher entry on the session bus.
    wait_until([&] { return read_file(bus_log).find("int64 5") != std::string::npos; }, 60s);
    const auto signals = read_file(bus_log);
    EXPECT_NE(signals.find("member=Update"), std::string::npos) << signals;
    EXPECT_NE(signals.find("int64 5"), std::string::npos) << signals;

    // Closing the meeting window frees its label.
    const auto meeting = display.wait_for_window(app.pid(), "Meeting", 60s);
    ASSERT_TRUE(meeting) << "no meeting window on screen";
    // Closes the meeting window as a window manager would; the page then reports "reopened" once
    // it has seen the label freed and created a window with it again.
    display.request_close(meeting->id);
    const json reopened = report("reopened");
    ASSERT_TRUE(reopened.is_object());
    EXPECT_EQ(reopened["gone"], true);
    EXPECT_EQ(reopened["again"], json({{"resolved", nullptr}}));

    const json clicked = report("double-click");
    ASSERT_TRUE(clicked.is_object());
    EXPECT_EQ(clicked["startsMaximized"], false);
    EXPECT_EQ(clicked["afterInert"], false) << "a region marked false toggled";
    EXPECT_EQ(clicked["maximized"], true);
    EXPECT_EQ(clicked["restored"], true);
    // Exactly one maximize then one restore: a request caused by the region marked false would
    // show up here as an extra entry.
    EXPECT_EQ(agent.requests(), (std::vector<std::string>{"maximize", "restore"}));

    // The app is expected to exit, with status 0, once every one of its windows is asked to close.
    for (const auto& window : display.windows_of(app.pid())) {
        display.request_close(window.id);
    }
    EXPECT_EQ(app.wait(60s), 0);
}

// The width and height object the fit page reports for each of its measurements.
json size(int width, int height) {
    return {{"width", width}, {"height", height}};
}

TEST_F(WindowsE2e, TheMainWindowShowsTheDarkDesktopAndLetsThePageHaveItsKeysFirst) {
    // Dark is asked for here through the toolkit's settings alone; no appearance portal runs in
    // this test.
    desktop_settings("gtk-application-prefer-dark-theme=true\n");
    XDisplay display;
    AppProcess app(WINDOWS_E2E_APP, {(home_ / "results").string(), "fit.html"}, environment());

    const json ready = report("ready");
    ASSERT_TRUE(ready.is_object()) << "the page reported nothing";
    EXPECT_EQ(ready["theme"], "dark");
    EXPECT_EQ(ready["prefersDark"], true);
    // The menu bar is not part of the content area: the page has all of 1600 by 900.
    EXPECT_EQ(ready["viewport"], size(1600, 900));
    // At scale 1 CSS pixels and device pixels agree, so the window's inner size and the webview
    // equal the viewport.
    EXPECT_EQ(ready["inner"], size(1600, 900));
    EXPECT_EQ(ready["webview"], size(1600, 900));

    const auto window = display.wait_for_window(app.pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window on screen";
    // With no window manager nothing gives the window focus, and the faked key presses below would
    // reach no window.
    display.focus(window->id);
    // Taken by the page: the menu's undo does not run.
    display.press_with_control(XK_z);
    const json taken = report("taken", 60s);
    ASSERT_TRUE(taken.is_object()) << "the page's key handler never saw Ctrl+Z";
    EXPECT_EQ(taken["key"], "z");
    // A null inputType with "hello" kept means the page's own handler took the key and no undo
    // ran; the "left" phase below expects the field emptied by one historyUndo.
    EXPECT_EQ(taken["text"], json({{"value", "hello"}, {"inputType", nullptr}}));
    // Left by the page: the menu's undo runs, once.
    display.press_with_control(XK_z);
    const json left = report("left", 60s);
    ASSERT_TRUE(left.is_object());
    EXPECT_EQ(left["key"], "z");
    EXPECT_EQ(left["text"], json({{"value", ""}, {"inputType", "historyUndo"}}));

    display.request_close(window->id);
    EXPECT_EQ(app.wait(60s), 0);
}

// With GDK_SCALE=2 each point is two device pixels: the viewport stays 1600 by 900 CSS pixels,
// while inner size and webview report 3200 by 1800 and the ratio is 2.
TEST_F(WindowsE2e, AtScaleTwoTheContentAreaIsStill1600By900PointsOnALightDesktop) {
    // The light Adwaita theme with no dark preference makes the page expect "light".
    desktop_settings("gtk-theme-name=Adwaita\n");
    auto environment = this->environment();
    environment["GDK_SCALE"] = "2";
    AppProcess app(WINDOWS_E2E_APP, {(home_ / "results").string(), "fit.html"}, environment);

    const json ready = report("ready");
    ASSERT_TRUE(ready.is_object()) << "the page reported nothing";
    EXPECT_EQ(ready["ratio"], 2);
    EXPECT_EQ(ready["viewport"], size(1600, 900));
    EXPECT_EQ(ready["inner"], size(3200, 1800));
    EXPECT_EQ(ready["webview"], size(3200, 1800));
    EXPECT_EQ(ready["theme"], "light");
    EXPECT_EQ(ready["prefersDark"], false);
}

TEST_F(WindowsE2e, TheThemeFollowsTheDesktopPortalAndThePageHearsItChange) {
    desktop_settings("gtk-theme-name=Adwaita\n");
    // settings.ini names the light Adwaita theme, so a dark result can only come from the portal's
    // value.
    FakeAppearancePortal portal(1);  // prefers dark
    XDisplay display;
    AppProcess app(WINDOWS_E2E_APP, {(home_ / "results").string(), "theme.html"}, environment());

    const json dark = report("dark");
    ASSERT_TRUE(dark.is_object()) << "the page reported nothing";
    EXPECT_EQ(dark["theme"], "dark");
    EXPECT_EQ(dark["prefersDark"], true);

    // The change happens while the app runs; "heard" lists the theme-changed events the page
    // received, and the last of them must be light.
    portal.set_color_scheme(2);  // prefers light
    const json light = report("light");
    ASSERT_TRUE(light.is_object());
    EXPECT_EQ(light["theme"], "light");
    EXPECT_EQ(light["prefersDark"], false);
    ASSERT_FALSE(light["heard"].empty()) << "no theme-changed event reached the page";
    EXPECT_EQ(light["heard"].back(), "light") << light["heard"];

    for (const auto& window : display.windows_of(app.pid())) {
        display.request_close(window.id);
    }
    EXPECT_EQ(app.wait(60s), 0);
}

// The counts in the launcher-entry signals of a dbus-monitor log, in order.
std::vector<long> badge_counts(const std::string& log) {
    std::vector<long> counts;
    constexpr std::string_view kCount = "int64 ";
    // Searching again from at + 1 moves past the match just found, so each occurrence is counted
    // once.
    for (auto at = log.find(kCount); at != std::string::npos; at = log.find(kCount, at + 1)) {
        counts.push_back(std::stol(log.substr(at + kCount.size())));
    }
    return counts;
}

// While the bus holds the badge's messages, all three of the page's calls must still resolve;
// after release exactly one signal, carrying 3, may reach the real bus.
TEST_F(WindowsE2e, TheBadgeWaitsForASlowBusWithoutHoldingUpThePageAndTheLastCountWins) {
    const char* real_bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(real_bus, nullptr) << "run under dbus-run-session";
    const auto bus_log = home_ / "bus.log";
    const auto monitor = monitor_launcher_entry(bus_log);
    // The app talks to the real bus through HeldBus at an address in the test folder, while the
    // monitor stays on the real bus and logs only what gets through.
    HeldBus slow_bus(real_bus, home_ / "slow-bus");
    auto environment = this->environment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = slow_bus.address();
    AppProcess app(WINDOWS_E2E_APP, {(home_ / "results").string(), "badge.html"}, environment);
    // Holding starts only after the page is loaded, so the app's startup traffic passes freely.
    ASSERT_EQ(report("loaded"), true);

    // From here the bus holds what the badge sends until the page has had its answers.
    slow_bus.hold();
    XDisplay display;
    const auto window = display.wait_for_window(app.pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window on screen";
    display.focus(window->id);
    display.press_with_control(XK_b);
    // The 30 second limit is the check itself: a null report means the page's calls waited for the
    // held bus.
    const json seen = report("badge", 30s);
    ASSERT_TRUE(seen.is_object()) << "the page was held up by the slow bus";
    EXPECT_EQ(seen["answers"], json({nullptr, nullptr, nullptr}));
    EXPECT_TRUE(seen["title"].is_string()) << seen["title"];

    slow_bus.release();
    // Once released, at least one count must reach the log within 60 seconds.
    ASSERT_TRUE(wait_until([&] { return !badge_counts(read_file(bus_log)).empty(); }, 60s))
        << read_file(bus_log);
    // A little longer shows whether a later signal follows.
    EXPECT_FALSE(wait_until([&] { return badge_counts(read_file(bus_log)).size() > 1; }, 2s));
    // Exactly one signal with the last count, 3: the earlier counts were not sent once the bus
    // cleared.
    EXPECT_EQ(badge_counts(read_file(bus_log)), std::vector<long>{3}) << read_file(bus_log);

    display.request_close(window->id);
    EXPECT_EQ(app.wait(60s), 0);
}

}  // namespace
}  // namespace velto::e2e
