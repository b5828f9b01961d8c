// Ten thousand calls at once from two windows of the real web view, on each road of the
// bridge: every call answered once, to the window that made it, none lost.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app_process.hpp"
#include "page_reports.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;

// Two windows at 5000 calls each make 10000 calls in all.
constexpr int kCallsPerWindow = 5000;

// The file name holds the process id and the page. Any old file is removed first, so a stale
// report cannot pass.
json run_load(const std::string& page) {
    const auto results = std::filesystem::temp_directory_path() /
                         ("bridge-load-" + std::to_string(::getpid()) + "-" + page + ".json");
    std::filesystem::remove(results);
    AppProcess app(BRIDGE_LOAD_E2E_APP, {page, std::to_string(kCallsPerWindow), results.string()});
    // The app exits only after the last window's report has made the plug-in quit with status 0.
    EXPECT_EQ(app.wait(std::chrono::seconds(120)), 0) << page;
    const json report = read_report(results);
    std::filesystem::remove(results);
    return report;
}

// The page's counts (answered, rejected, mismatched, strayAnswers) are checked against the native
// side's counts (received, repeated). A failed ASSERT ends this function.
void expect_every_call_answered_once_to_its_window(const json& results) {
    ASSERT_TRUE(results.is_object()) << "the windows reported nothing";
    for (const char* window : {"main", "second"}) {
        SCOPED_TRACE(window);
        ASSERT_TRUE(results.contains(window)) << results.dump();
        const json& report = results[window];
        const json& page = report["page"];
        EXPECT_EQ(page["answered"], kCallsPerWindow) << page.dump();
        EXPECT_EQ(page["rejected"], 0);
        // On a mismatch, the failure message shows the first mismatch the page recorded.
        EXPECT_EQ(page["mismatched"], 0) << page["firstMismatch"].dump();
        EXPECT_EQ(page["strayAnswers"], 0);
        EXPECT_EQ(report["received"], kCallsPerWindow);
        EXPECT_EQ(report["repeated"], 0);
    }
}

TEST(BridgeLoadE2e, TwoWindowsOverTheIpcScheme) {
    expect_every_call_answered_once_to_its_window(run_load("load.html"));
}

TEST(BridgeLoadE2e, TwoWindowsOverTheScriptMessage) {
    expect_every_call_answered_once_to_its_window(run_load("load_fallback.html"));
}

}  // namespace
}  // namespace velto::e2e
