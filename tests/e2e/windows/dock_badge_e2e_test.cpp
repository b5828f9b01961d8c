// The unread badge as the session bus carries it from the running client: a page sets a count,
// clears it and sets two labels, and the launcher entry's Update signals follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "bus_monitor.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Each Update signal in a dbus-monitor log as "<application> <count> <visible>".
std::vector<std::string> updates_in(const std::string& log) {
    std::vector<std::string> updates;
    for (auto at = log.find("member=Update"); at != std::string::npos;
         at = log.find("member=Update", at + 1)) {
        const auto next = log.find("member=Update", at + 1);
        const auto block =
            log.substr(at, next == std::string::npos ? std::string::npos : next - at);
        const auto value_after = [&](std::string_view marker, char stop) {
            const auto start = block.find(marker);
            if (start == std::string::npos) {
                return std::string("?");
            }
            const auto from = start + marker.size();
            return block.substr(from, block.find(stop, from) - from);
        };
        updates.push_back(value_after("string \"", '"') + " " + value_after("int64 ", '\n') + " " +
                          value_after("boolean ", '\n'));
    }
    return updates;
}

class DockBadge : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(home / "results"); }
    void TearDown() override { remove_test_folder(home); }  // after the processes

    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("quillmere-badge-e2e-" + std::to_string(getpid()));
};

TEST_F(DockBadge, TheClientPublishesEachChangeOnTheSessionBus) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    const auto log = home / "bus.log";
    const auto monitor = monitor_launcher_entry(log);
    ASSERT_TRUE(
        wait_until([&] { return read_file(log).find("NameAcquired") != std::string::npos; }, 30s))
        << "dbus-monitor did not start";

    AppProcess app(WINDOWS_E2E_APP, {(home / "results").string(), "badge_signals.html"},
                   {{"XDG_DATA_HOME", (home / "data").string()},
                    {"XDG_CACHE_HOME", (home / "cache").string()}});
    const auto report = home / "results" / "badge.json";
    ASSERT_TRUE(wait_until([&] { return !read_file(report).empty(); }, 60s))
        << "the page reported nothing";
    const json resolved = {{"resolved", nullptr}};
    EXPECT_EQ(
        json::parse(read_file(report)),
        json(
            {{"count", resolved}, {"cleared", resolved}, {"label", resolved}, {"word", resolved}}));

    // A label that is no whole number hides the badge: the launcher shows counts only.
    const std::string entry = "application://com.quillmere.org.desktop";
    const std::vector<std::string> changes = {entry + " 5 true", entry + " 0 false",
                                              entry + " 0 false", entry + " -3 true"};
    const auto reached_last = [&] {
        const auto published = updates_in(read_file(log));
        return !published.empty() && published.back() == changes.back();
    };
    EXPECT_TRUE(wait_until(reached_last, 30s)) << read_file(log);
    // Publishing runs off the main thread and the last value wins, so a change overtaken by
    // the next may never reach the bus; what does arrives in the page's order.
    const auto published = updates_in(read_file(log));
    auto change = changes.begin();
    for (const auto& update : published) {
        change = std::find(change, changes.end(), update);
        ASSERT_NE(change, changes.end()) << "out of order or never set: " << update;
        ++change;
    }
}

}  // namespace
}  // namespace velto::e2e
