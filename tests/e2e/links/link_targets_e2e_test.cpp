// Targets holding a control character (C0 or DEL) on every command that opens one, in the real
// client with the desktop's launcher and the real xdg-open: each refused before its scope is
// consulted, with the character and its place named, and nothing of them reaches a handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "page_reports.hpp"
#include "recording_handler.hpp"
#include "test_folder.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

json refused(const std::string& what, const char* character, int byte) {
    return {{"rejected", "Refused " + what + ": it holds the control character " + character +
                             " at byte " + std::to_string(byte) + ", and no target may hold one"}};
}

class LinkTargetsE2e : public ::testing::Test {
  protected:
    LinkTargetsE2e()
        : home_(fs::temp_directory_path() /
                ("quillmere-link-targets-e2e-" + std::to_string(getpid()))),
          handler_(home_) {
        fs::create_directories(home_ / "results");
    }
    ~LinkTargetsE2e() override { remove_test_folder(home_); }

    fs::path home_;
    RecordingHandler handler_;
};

TEST_F(LinkTargetsE2e, ATargetWithAControlCharacterIsRefusedOnEveryCommand) {
    auto environment = handler_.environment();
    environment["XDG_CACHE_HOME"] = (home_ / "cache").string();
    AppProcess app(LINKS_E2E_APP, {(home_ / "results").string(), "targets.html"}, environment);
    const json page = wait_for_report(home_ / "results", "targets", 60s);
    ASSERT_TRUE(page.is_object()) << "the page reported nothing";

    const json expected = json::array({
        refused("url", "U+0000", 22),
        refused("url", "U+000A", 22),
        refused("url", "U+000D", 22),
        refused("url", "U+0009", 21),
        refused("url", "U+001B", 0),
        refused("url", "U+007F", 24),
        refused("path", "U+0000", 6),
        refused("path", "U+000A", 4),
        // A clean path goes on to the scope, which holds no path here.
        {{"rejected", "Not allowed to open path /tmp/clean"}},
        refused("paths[1]", "U+0000", 11),
        refused("paths[0]", "U+000A", 4),
        refused("path", "U+0000", 22),
        refused("path", "U+000A", 11),
        refused("path", "U+007F", 14),
    });
    ASSERT_EQ(page["answers"].size(), expected.size()) << page.dump();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page["answers"][i], expected[i]) << i;
    }
    EXPECT_EQ(page["clean"], json({{"resolved", nullptr}}));

    // The clean address was asked for after every refusal had been answered; it is the one
    // run, and a little longer shows that no other follows.
    handler_.wait_for_runs(1, 60s);
    std::vector<std::vector<std::string>> opened;
    for (const auto& run : handler_.wait_for_runs(2, 3s)) {
        opened.push_back(run.arguments);
    }
    EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"https://example.test/clean"}}));
}

}  // namespace
}  // namespace velto::e2e
