// Notifications as a page meets them in the real client: the replaced Notification interface,
// what reaches a real notification server on the private session bus, the refusals, no server
// at all, bodies on a server that reads markup, and other commands during a burst and while
// the server hangs.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_process.hpp"
#include "notification_server.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"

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
    void TearDown() override { remove_test_folder(home_); }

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
    const auto received = server.wait_for(6, 60s);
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
    const auto received = server.wait_for(3, 60s);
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

const std::vector<std::string> kMarkupBodies{
    "1 < 2 & 3 > 2",
    R"(<b>bold</b> <a href="https://evil.test/phish">here</a>)",
    R"(Tom & "Jerry's" <3)",
    "&amp; stays &amp;, &lt;b&gt; stays too",
    "plain text",
};

// The page's report of the markup page, checked; what the server received, in page order.
std::vector<ReceivedNotification> markup_notifications(const json& page,
                                                       NotificationServer& server) {
    EXPECT_TRUE(page.is_object()) << "the markup page reported nothing";
    EXPECT_EQ(page.value("bodies", json()), json(kMarkupBodies));
    for (const auto& answer : page.value("answers", json::array())) {
        EXPECT_EQ(answer, json({{"resolved", nullptr}}));
    }
    // One every 0.1 s: the last of them comes last.
    server.wait_for_summary("markup-" + std::to_string(kMarkupBodies.size() - 1), 30s);
    std::vector<ReceivedNotification> ordered;
    for (std::size_t place = 0; place < kMarkupBodies.size(); ++place) {
        const auto received = server.received();
        const auto* found = titled(received, "markup-" + std::to_string(place));
        EXPECT_NE(found, nullptr) << place;
        ordered.push_back(found ? *found : ReceivedNotification{});
    }
    return ordered;
}

TEST_F(NotificationsE2e, AMarkupServerShowsTheBodyAsThePageWroteIt) {
    NotificationServer server({.capabilities = {"body", "body-markup", "sound"}});
    const auto app = start("markup.html");
    const auto received = markup_notifications(report("markup"), server);
    ASSERT_EQ(received.size(), kMarkupBodies.size());
    for (std::size_t place = 0; place < kMarkupBodies.size(); ++place) {
        EXPECT_EQ(received[place].shown_body, kMarkupBodies[place]) << place;
        EXPECT_TRUE(received[place].offered_links.empty()) << place;
    }
    // Escaped on the bus, as the markup server reads it.
    EXPECT_EQ(received[0].body, "1 &lt; 2 &amp; 3 &gt; 2");
}

TEST_F(NotificationsE2e, AServerWithoutMarkupGetsTheBodyAsWritten) {
    NotificationServer server({.capabilities = {"body", "sound"}});
    const auto app = start("markup.html");
    const auto received = markup_notifications(report("markup"), server);
    ASSERT_EQ(received.size(), kMarkupBodies.size());
    for (std::size_t place = 0; place < kMarkupBodies.size(); ++place) {
        EXPECT_EQ(received[place].body, kMarkupBodies[place]) << place;
    }
}

// What dunst prints of one notification ("dunst -print"): its summary, its formatted text (the
// Pango markup it renders) and the addresses it offers to open: "[label] address" for a link
// of the body's markup, the bare address for one it found in the text.
struct DunstNotification {
    std::string summary;
    std::string formatted;
    std::vector<std::string> urls;
};

std::vector<DunstNotification> read_dunst_print(const std::string& text) {
    std::vector<DunstNotification> read;
    const auto field = [](const std::string& block, const std::string& name,
                          const std::string& end) {
        const auto start = block.find("\t" + name + ": '");
        if (start == std::string::npos) {
            return std::string();
        }
        const auto from = start + name.size() + 4;
        return block.substr(from, block.find(end, from) - from);
    };
    for (auto start = text.find("{\n"); start != std::string::npos;
         start = text.find("{\n", start + 1)) {
        const auto end = text.find("\n}\n", start);
        if (end == std::string::npos) {
            break;
        }
        const auto block = text.substr(start, end - start + 1);
        DunstNotification notification{
            field(block, "summary", "'\n"), field(block, "formatted", "'\n\tfg:"), {}};
        if (const auto urls = block.find("\turls:\n\t{\n"); urls != std::string::npos) {
            const auto from = urls + 10;
            std::istringstream lines(block.substr(from, block.find("\n\t}", from) - from));
            for (std::string line; std::getline(lines, line);) {
                notification.urls.push_back(line.substr(line.find_first_not_of('\t')));
            }
        }
        read.push_back(std::move(notification));
        start = end;
    }
    return read;
}

// The text Pango shows for `markup`, or the failure dunst shows instead.
std::string pango_text(const std::string& markup) {
    char* plain = nullptr;
    if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, &plain, nullptr, nullptr)) {
        return "Unable to parse markup";
    }
    std::string text = plain;
    g_free(plain);
    return text;
}

bool notification_service_running() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.Notifications"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
}

// dunst itself, as the desktop's notification server: it advertises body-markup, renders the
// body as Pango markup, and offers the links of the markup and the addresses it finds in the
// text.
TEST_F(NotificationsE2e, DunstShowsTheBodyAsThePageWroteItAndTakesNoLinkFromIt) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dunst")) << "scripts/install-deps installs it";
    const auto printed = home_ / "dunst.txt";
    AppProcess dunst("/bin/sh", {"-c", "exec stdbuf -oL /usr/bin/dunst -print > '" +
                                           printed.string() + "' 2>/dev/null"});
    ASSERT_TRUE(wait_until([] { return notification_service_running(); }, 30s))
        << "dunst did not take the name";
    const auto app = start("markup.html");
    const json page = report("markup");
    ASSERT_TRUE(page.is_object()) << "the markup page reported nothing";
    std::vector<DunstNotification> shown;
    wait_until(
        [&] {
            shown = read_dunst_print(read_file(printed));
            return shown.size() >= kMarkupBodies.size();
        },
        30s);
    ASSERT_EQ(shown.size(), kMarkupBodies.size()) << read_file(printed);
    for (std::size_t place = 0; place < kMarkupBodies.size(); ++place) {
        const auto& notification = shown[place];
        EXPECT_EQ(notification.summary, "markup-" + std::to_string(place));
        // "<b>%s</b>\n%b": the summary's line, then the body.
        const auto body = notification.formatted.substr(notification.formatted.find('\n') + 1);
        EXPECT_EQ(pango_text(body), kMarkupBodies[place]) << notification.formatted;
        for (const auto& url : notification.urls) {
            EXPECT_FALSE(url.starts_with("[")) << "a link of the body's markup: " << url;
        }
    }
    // An address written in the text is still offered, as dunst offers any address it finds
    // in plain text: bare, in the text as written.
}

constexpr std::size_t kBurst = 1000;
constexpr std::size_t kBacklog = 64;  // NotificationDelivery::kBacklog

std::string burst_title(std::size_t number) {
    return "burst-" + std::to_string(number);
}

std::size_t burst_number(const ReceivedNotification& notification) {
    return std::stoul(notification.summary.substr(notification.summary.find('-') + 1));
}

// The workers take the page's calls side by side, so neighbours of the burst may reach the
// backlog a few places apart: this many places are allowed.
constexpr std::size_t kSlack = 16;

// How many of `received` are among the burst's newest `count` (with the slack).
std::size_t among_newest(const std::vector<ReceivedNotification>& received, std::size_t count) {
    return static_cast<std::size_t>(
        std::ranges::count_if(received, [count](const ReceivedNotification& notification) {
            return burst_number(notification) >= kBurst - count - kSlack;
        }));
}

TEST_F(NotificationsE2e, AWindowCommandIsAnsweredWhileABurstIsDelivered) {
    NotificationServer server;
    const auto app = start("burst.html");
    const json title = report("burst-title");
    // Taken when the answer was already written: whatever the server has by then came before.
    const auto by_title = server.received();
    ASSERT_TRUE(title.is_object()) << "the burst page reported no title";
    EXPECT_TRUE(title["title"]["resolved"].is_string()) << title;
    // Answered while the backlog still waited, not behind the deliveries: one at a time, they
    // had not yet brought the server as many as the backlog holds.
    EXPECT_LT(by_title.size(), kBacklog) << "the title was answered behind the deliveries";
    EXPECT_EQ(titled(by_title, burst_title(kBurst - 1)), nullptr)
        << "the title was answered only once the burst had been delivered";

    const json page = report("burst");
    ASSERT_TRUE(page.is_object()) << "the burst page reported nothing";
    EXPECT_EQ(page["answered"], kBurst);
    EXPECT_EQ(page["resolvedNull"], kBurst);
    const auto received = server.wait_for_summary(burst_title(kBurst - 1), 60s);
    ASSERT_NE(titled(received, burst_title(kBurst - 1)), nullptr);
    EXPECT_GT(received.size(), by_title.size());
    // The oldest that waited beyond the bound were dropped; with the server answering, each
    // of the newest that waited is shown.
    EXPECT_LT(received.size(), kBurst);
    EXPECT_GE(among_newest(received, kBacklog), kBacklog);
}

TEST_F(NotificationsE2e, AWindowCommandIsAnsweredWhileTheServerHangs) {
    NotificationServer server({.hanging = true});
    const auto app = start("burst.html");
    const json title = report("burst-title");
    ASSERT_TRUE(title.is_object()) << "the burst page reported no title";
    EXPECT_TRUE(title["title"]["resolved"].is_string()) << title;
    // The server hangs from the start and answers nothing before the release below, so the
    // title was answered while it hung; it does hold the client's first call.
    EXPECT_GE(server.wait_for_held(30s), 1u);
    EXPECT_TRUE(server.received().empty());
    const json page = report("burst");
    ASSERT_TRUE(page.is_object()) << "the burst page reported nothing";
    EXPECT_EQ(page["resolvedNull"], kBurst);
    EXPECT_TRUE(server.received().empty());

    server.release();
    const auto received = server.wait_for_summary(burst_title(kBurst - 1), 90s);
    ASSERT_NE(titled(received, burst_title(kBurst - 1)), nullptr);
    // The first, which hung, and then only the newest that waited (the server's hang may
    // have cost some of them: one is given up each 5 s that it lasts beyond the first).
    EXPECT_LT(burst_number(received.front()), kSlack) << received.front().summary;
    EXPECT_EQ(among_newest(received, kBacklog), received.size() - 1);
    EXPECT_GE(received.size(), kBacklog / 2);
    EXPECT_TRUE(app->running());
}

}  // namespace
}  // namespace velto::e2e
