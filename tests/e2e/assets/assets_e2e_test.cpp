// The program's own pages in the real web view: the entry page, its script, style sheet and
// images, all served from the embedded table with their types.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app_process.hpp"
#include "test_folder.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Polls the file every 50 ms and parses the first read that is not empty. A file that does not
// exist yet reads as empty, so it counts as no report yet.
std::optional<json> wait_for_report(const std::filesystem::path& file,
                                    std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stream(file);
        std::stringstream text;
        text << stream.rdbuf();
        if (!text.str().empty()) {
            return json::parse(text.str());
        }
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

TEST(OwnPagesE2e, TheEntryPageShowsWithItsResourcesAndTheirTypes) {
    // The process id in the folder name keeps concurrent runs apart.
    const auto home = std::filesystem::temp_directory_path() /
                      ("quillmere-assets-e2e-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    // The app lives only inside this lambda, so its scope has ended before the folder is removed.
    const auto report = [&] {
        // The data and cache homes point into the test folder, so the client writes nothing
        // outside it.
        AppProcess app(ASSETS_E2E_APP, {home.string()},
                       {{"XDG_DATA_HOME", (home / "data").string()},
                        {"XDG_CACHE_HOME", (home / "cache").string()}});
        return wait_for_report(home / "assets.json", 60s);
    }();
    // The folder is removed before the assertion, so it is cleaned up even when no report came.
    remove_test_folder(home);
    ASSERT_TRUE(report) << "the page sent no report";

    EXPECT_EQ((*report)["heading"], "Quillmere");
    EXPECT_EQ((*report)["script"], "The script has run inside the desktop client.");
    EXPECT_EQ((*report)["logoLoaded"], true);

    // The entry_page flag means the body held the entry page's id="status". Both "/" and an
    // unknown route get the entry page, while "/privacy" is HTML of its own.
    const struct {
        const char* path;
        const char* type;
        bool entry_page;
    } expected[] = {
        {"/", "text/html", true},
        {"/assets/index-3f9a1c2b.js", "text/javascript", false},
        {"/assets/index-7d2e4a91.css", "text/css", false},
        {"/images/logo.svg", "image/svg+xml", false},
        {"/images/pixel.png", "image/png", false},
        {"/images/pixel.webp", "image/webp", false},
        {"/images/empty%20state.svg", "image/svg+xml", false},
        {"/sounds/notification.mp3", "audio/mpeg", false},
        {"/privacy", "text/html", false},
        {"/some/route/of/the/app", "text/html", true},
    };
    const json& resources = (*report)["resources"];
    for (const auto& resource : expected) {
        const json& seen = resources[resource.path];
        EXPECT_EQ(seen["status"], 200) << resource.path;
        EXPECT_EQ(seen["type"], resource.type) << resource.path;
        EXPECT_EQ(seen["entryPage"], resource.entry_page) << resource.path;
    }
}

}  // namespace
}  // namespace velto::e2e
