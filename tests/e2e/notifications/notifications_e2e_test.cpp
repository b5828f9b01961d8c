// Notifications as a page meets them in the real client: the replaced Notification interface,
// what reaches a real notification server on the private session bus, the refusals, and no
// server at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "notification_server.hpp"
#include "page_reports.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

json rejected(std::string reason) {
    return {{"rejected", std::move(reason)}};
}

const ReceivedNotification* titled(const std::vector<ReceivedNotification>& received,
                                   std::string_view summary) {
    const auto found = std::ranges::find(received, summary, &ReceivedNotification::summary);
    return found == received.end() ? nullptr : &*found;
}

class NotificationsE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        home_ = std::filesystem::temp_directory_path() /
                ("quillmere-notifications-e2e-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_ / "results");
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

    std::unique_ptr<AppProcess> start(const std::string& page, bool side = false) {
        std::vector<std::string> arguments{(home_ / "results").string(), page};
        if (side) {
            arguments.push_back("--side");
        }
        return std::make_unique<AppProcess>(
            NOTIFICATIONS_E2E_APP, arguments,
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }

    // The page's report of `phase`, or null when none came (or a page failed).
    json report(const std::string& phase, std::chrono::milliseconds limit = 60s) {
        return wait_for_report(home_ / "results", phase, limit);
    }

    std::filesystem::path home_;
};

TEST_F(NotificationsE2e, APageNotifiesThroughTheDesktopServiceWithFixedPermissions) {
    NotificationServer server;
    const auto app = start("main.html", true);

    const json page = report("main");
    ASSERT_TRUE(page.is_object()) << "the main page reported nothing";
    EXPECT_EQ(page["granted"], true);
    EXPECT_EQ(page["keys"], json({"permission", "requestPermission"}));
    EXPECT_EQ(page["assign"], "Readonly property");
    EXPECT_EQ(page["afterAssign"], "granted");
    EXPECT_EQ(page["requested"], "granted");
    EXPECT_EQ(page["afterRequest"], "granted");
    EXPECT_EQ(page["frozen"], true);
    EXPECT_EQ(page["title"], "Hi");
    EXPECT_EQ(page["plain"], true);
    EXPECT_EQ(page["notify"], json({{"resolved", nullptr}}));
    EXPECT_EQ(page["isGranted"], true);
    for (const auto& [name, answer] : page["unhandled"].items()) {
        EXPECT_EQ(answer, rejected("Command " + name + " not found")) << name;
    }
    EXPECT_EQ(page["unhandled"].size(), 13u);
    const auto fortnight = page["fortnight"].value("rejected", "");
    EXPECT_TRUE(fortnight.starts_with("invalid args `options` for command `notify`: "))
        << fortnight;
    EXPECT_NE(fortnight.find("unknown every kind 'fortnight'"), std::string::npos) << fortnight;
    // The constructor does not handle a refused notification: the page sees it unhandled.
    ASSERT_EQ(page["unhandledRejections"].size(), 1u) << page["unhandledRejections"];
    EXPECT_NE(page["unhandledRejections"][0].get<std::string>().find("silent"), std::string::npos);

    const json side = report("side");
    ASSERT_TRUE(side.is_object()) << "the side page reported nothing";
    EXPECT_EQ(side["notify"], rejected("Command plugin:notification|notify not allowed by ACL"));

    // Hi, the untitled one, Glass, Default, Quiet and Direct; Bad and the side's never come.
    const auto received = server.wait_for(6, 20s);
    ASSERT_EQ(received.size(), 6u);
    const auto* hi = titled(received, "Hi");
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(hi->application_name, "Quillmere");
    EXPECT_EQ(hi->body, "There");
    EXPECT_FALSE(hi->hints.contains("sound-name"));
    // No desktop entry of the identifier is installed: the program's own name, no entry.
    EXPECT_FALSE(hi->hints.contains("desktop-entry"));

    const auto* untitled = titled(received, "Quillmere");
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->body, "untitled");
    const auto* glass = titled(received, "Glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->hints.at("sound-name"), "Glass");
    const auto* default_sound = titled(received, "Default");
    ASSERT_NE(default_sound, nullptr);
    EXPECT_EQ(default_sound->hints.at("sound-name"), "message-new-instant");
    const auto* quiet = titled(received, "Quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->hints.contains("sound-name"));
    EXPECT_EQ(titled(received, "Side"), nullptr);
}

TEST_F(NotificationsE2e, AnInstalledDesktopEntryNamesTheSender) {
    const auto applications = home_ / "data" / "applications";
    std::filesystem::create_directories(applications);
    std::ofstream(applications / "com.quillmere.org.desktop")
        << "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=/bin/true\n";
    NotificationServer server;
    const auto app = start("quiet.html");

    ASSERT_TRUE(report("quiet").is_object());
    const auto received = server.wait_for(3, 20s);
    ASSERT_EQ(received.size(), 3u);
    for (const auto& notification : received) {
        EXPECT_EQ(notification.hints.at("desktop-entry"), "com.quillmere.org")
            << notification.summary;
    }
}

TEST_F(NotificationsE2e, WithoutANotificationServerThePageStillGetsItsAnswer) {
    const auto app = start("quiet.html");
    const json page = report("quiet", 30s);
    ASSERT_TRUE(page.is_object()) << "the page reported nothing";
    EXPECT_EQ(page["notify"], json({{"resolved", nullptr}}));
    EXPECT_EQ(page["second"], json({{"resolved", nullptr}}));
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velto::e2e
