// Links clicked in a real page of the main window: which interceptor acts on which click,
// which command it calls, what the page sees, and what the handler that xdg-open resolves
// finally receives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "page_reports.hpp"
#include "recording_handler.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "wait_until.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
using ::testing::UnorderedElementsAre;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class LinksE2e : public ::testing::Test {
  protected:
    LinksE2e()
        : home_(fs::temp_directory_path() / ("quillmere-links-e2e-" + std::to_string(getpid()))),
          handler_(home_) {
        fs::create_directories(home_ / "results");
    }
    ~LinksE2e() override {
        app_.reset();
        remove_test_folder(home_);
    }

    // The client stays until the test ends: its end ends the handlers it launched.
    json run_page() {
        auto environment = handler_.environment();
        environment["XDG_CACHE_HOME"] = (home_ / "cache").string();
        app_ = std::make_unique<AppProcess>(
            LINKS_E2E_APP, std::vector<std::string>{(home_ / "results").string()}, environment);
        const auto report = home_ / "results" / "clicks.json";
        wait_until([&] { return !app_->running() || !read_file(report).empty(); }, 60s);
        return read_report(report);
    }

    fs::path home_;
    RecordingHandler handler_;
    std::unique_ptr<AppProcess> app_;
};

TEST_F(LinksE2e, EachClickIsOpenedOnceByTheInterceptorThatOwnsIt) {
    const json report = run_page();
    ASSERT_TRUE(report.is_object()) << "no report from the page";

    // Cancelled by the time the page's own listener ran: opened, or at least taken.
    EXPECT_EQ(report["seen"], (json{{"blank-https", true},
                                    {"tel-word", true},
                                    {"tel-plus", true},
                                    {"plain-control", true},
                                    {"plain-alt", false},
                                    {"plain-meta", false},
                                    {"plain", false},
                                    {"shadowed", true},
                                    {"cancelled", true}}));
    // "tel:+1…" fails the launcher's filter; its call is not handled, so the page sees it.
    ASSERT_EQ(report["rejections"].size(), 1u) << report.dump();
    EXPECT_THAT(report["rejections"][0].get<std::string>(),
                ::testing::StartsWith("Scoped command argument at position 0 was found, but "
                                      "failed regex validation"));

    EXPECT_THAT(lines_of(read_file(home_ / "results" / "calls.log")),
                UnorderedElementsAre(R"(shell|open {"path":"https://example.test/blank"})",
                                     R"(shell|open {"path":"tel:5551234"})",
                                     R"(shell|open {"path":"tel:+15551234"})",
                                     R"(opener|open_url {"url":"https://example.test/plain"})",
                                     R"(opener|open_url {"url":"https://example.test/shadow"})",
                                     R"(shell|open {"path":"https://example.test/cancelled"})"));

    // Five runs are expected; a little longer shows whether a sixth follows.
    handler_.wait_for_runs(5, 60s);
    std::vector<std::vector<std::string>> opened;
    for (const auto& run : handler_.wait_for_runs(6, 2s)) {
        opened.push_back(run.arguments);
    }
    using Arguments = std::vector<std::string>;
    EXPECT_THAT(opened, UnorderedElementsAre(Arguments{"https://example.test/blank"},
                                             Arguments{"tel:5551234"},
                                             Arguments{"https://example.test/plain"},
                                             Arguments{"https://example.test/shadow"},
                                             Arguments{"https://example.test/cancelled"}));
}

}  // namespace
}  // namespace velto::e2e
