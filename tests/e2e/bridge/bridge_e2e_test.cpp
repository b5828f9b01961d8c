// The bridge in the real web view: a page of the program's own scheme calls commands over the
// ipc scheme, or, with the scheme blocked by its content-security policy, over the script
// message, and reports what it saw.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app_process.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_page_server.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;

// Runs the app on `page` until the page has reported; its results.
json run_page(const std::string& page, const std::string& name = "") {
    const auto results =
        std::filesystem::temp_directory_path() /
        ("bridge-" + std::to_string(::getpid()) + "-" + (name.empty() ? page : name) + ".json");
    std::filesystem::remove(results);
    AppProcess app(BRIDGE_E2E_APP, {page, results.string()});
    const auto status = app.wait(std::chrono::seconds(60));
    EXPECT_EQ(status, 0) << page;
    const json report = read_report(results);
    std::filesystem::remove(results);
    return report;
}

json resolved(json value) {
    return {{"resolved", std::move(value)}};
}
json rejected(std::string reason) {
    return {{"rejected", std::move(reason)}};
}

json channel_events(std::string_view bytes_kind_when_fetched) {
    return {{"events",
             {{{"index", 0}, {"kind", "string"}, {"size", 8189}, {"last", "z"}},
              {{"index", 1}, {"kind", "string"}, {"size", 8190}, {"last", "z"}},
              {{"index", 2}, {"kind", "bytes"}, {"size", 1023}, {"last", 2}},
              {{"index", 3}, {"kind", bytes_kind_when_fetched}, {"size", 1024}, {"last", 2}}}},
            {"end", 4}};
}

// What both roads give alike.
void expect_common(const json& results, std::string_view road) {
    EXPECT_EQ(results["echo"],
              resolved({{"body", {{"text", "h\u00e9llo"}, {"n", {1, 2}}}}, {"road", road}}));
    EXPECT_EQ(results["failure"], rejected("it broke"));
    EXPECT_EQ(results["unknownCommand"], rejected("Command nope not found"));
    EXPECT_EQ(results["unknownPlugin"], rejected("plugin nope not found"));
    EXPECT_EQ(results["applicationCommand"], rejected("Command get_all_windows not found"));
    EXPECT_EQ(results["task"], json({{"value", 42}}));
    EXPECT_EQ(results["large"], 20000);
    EXPECT_EQ(results["headers"], "yes");
    EXPECT_EQ(
        results["globals"],
        json({{"same", true},
              {"metadata",
               {{"currentWindow", {{"label", "main"}}}, {"currentWebview", {{"label", "main"}}}}},
              {"path", {{"sep", "/"}, {"delimiter", ":"}}}}));
    EXPECT_EQ(results["frame"],
              json({{"internals", "undefined"}, {"ipc", "undefined"}, {"isVelto", "undefined"}}));
    EXPECT_EQ(results["earlyCalls"],
              json({{"seen", {"first", "second", "third"}}, {"periods", {50}}}));
    EXPECT_EQ(results["wrongKey"], "no answer");
    // The page scripts of the window and web-view groups call commands the grants refuse.
    EXPECT_EQ(results["print"], rejected("Command plugin:webview|print not allowed by ACL"));
    EXPECT_EQ(results["dragRegion"], json({{"marked", true},
                                           {"markedFalse", false},
                                           {"unmarked", false},
                                           {"secondButton", false},
                                           {"doubleClick", false}}));
    // A payload that cannot be written rejects its own call and leaves the road as it was.
    EXPECT_EQ(results["unencodable"], "TypeError");
    EXPECT_EQ(results["road"], road);
}

TEST(BridgeE2e, PageCallsCommandsOverTheIpcScheme) {
    const json results = run_page("scheme.html");
    ASSERT_TRUE(results.is_object()) << "the page reported nothing";
    expect_common(results, "scheme");
    // Raw bytes travel as request and answer bodies; a plain array is sent as its bytes.
    EXPECT_EQ(results["bytes"], json({{"bytes", {0, 1, 127, 255}}}));
    EXPECT_EQ(results["plainArray"], json({{"bytes", {3, 4, 5}}}));
    EXPECT_EQ(results["channel"], channel_events("bytes"));
}

TEST(BridgeE2e, BlockedSchemeSwitchesToTheScriptMessage) {
    const json results = run_page("fallback.html");
    ASSERT_TRUE(results.is_object()) << "the page reported nothing";
    expect_common(results, "fallback");
    // The fallback message is JSON: bytes arrive as arrays of numbers, both ways.
    EXPECT_EQ(results["bytes"], json({{"body", {0, 1, 127, 255}}, {"road", "fallback"}}));
    EXPECT_EQ(results["plainArray"], json({{"body", {3, 4, 5}}, {"road", "fallback"}}));
    EXPECT_EQ(results["channel"], channel_events("array"));
}

// A granted page that sends what no page should, and a frame of another origin inside it that
// holds the real key: the process lives on, and the frame gets no command run on either road.
TEST(BridgeE2e, HostilePagesAndFramesCannotEndTheProcessOrBorrowItsGrants) {
    test::TestPageServer frame_server(
        read_file(std::filesystem::path(BRIDGE_PAGES_DIR) / "foreign_frame.html"));
    const json results = run_page("hostile.html?frame=" + frame_server.url(), "hostile");
    ASSERT_TRUE(results.is_object()) << "the page reported nothing";
    EXPECT_EQ(results["outOfRange"]["status"], 500);
    EXPECT_NE(results["outOfRange"].value("text", "").find("number overflow"), std::string::npos)
        << results["outOfRange"];
    // Too deep to walk: the reader's refusal, as for any text it cannot read, on both roads.
    const std::string too_deep = "JSON nested deeper than 512 levels of arrays and objects";
    EXPECT_EQ(results["deep"], json({{"status", 500}, {"response", nullptr}, {"text", too_deep}}));
    EXPECT_EQ(results["deepMessage"], too_deep);
    EXPECT_EQ(results["afterDeep"], json({{"body", {{"n", 1}}}, {"road", "scheme"}}));
    EXPECT_EQ(results["blob"]["status"], 500);
    EXPECT_EQ(results["formData"]["status"], 500);
    EXPECT_EQ(results["repeatedKey"]["response"], "error");
    EXPECT_NE(results["repeatedKey"].value("text", "").find("duplicate field `label`"),
              std::string::npos)
        << results["repeatedKey"];
    // 200 bodies of 1 MiB each; a leaked body would show as about 200 MiB.
    EXPECT_LT(results["growthMiB"].get<int>(), 50) << results["growthMiB"];
    const json& frame = results["frame"];
    EXPECT_EQ(frame["scheme"]["text"], "\"Command plugin:e2e|touch not allowed by ACL\"") << frame;
    EXPECT_EQ(frame["blob"]["text"], "\"Command plugin:e2e|touch not allowed by ACL\"") << frame;
    EXPECT_EQ(frame["message"], "unreachable");
    EXPECT_EQ(results["touches"], 0);
}

}  // namespace
}  // namespace velto::e2e
