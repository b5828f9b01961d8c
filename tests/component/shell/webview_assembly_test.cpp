// What every web view is given: data contexts, navigation and page-load hooks, media capture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/windows/window_from_settings.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using ::testing::ElementsAre;
using testing::Probe;
using testing::ShellRun;
using Kind = platform::headless::HeadlessDataContext::Kind;

void open_window(ShellHandle shell, std::string label, bool incognito,
                 std::optional<std::string> directory) {
    auto settings = testing::window_settings(label, "https://app.quillmere.com/" + label, label);
    settings.incognito = incognito;
    if (directory) {
        settings.data_directory = *directory;
    }
    ASSERT_TRUE(shell.create_window(window_request_from_settings(settings, std::nullopt)));
}

TEST(WebviewAssembly, DataContextsAreSharedByDirectoryAndPrivateForIncognito) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        // Five web views result: the main window's first, then a, b, c and d in order.
        open_window(shell, "a", false, "/tmp/store");
        open_window(shell, "b", false, "/tmp/store");
        open_window(shell, "c", true, std::nullopt);
        open_window(shell, "d", false, std::nullopt);
        shell.quit(0);
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);

    const auto& webviews = run.platform.webviews();
    ASSERT_EQ(webviews.size(), 5u);
    auto kind_of = [](const auto& webview) {
        // A dynamic_cast to a reference throws std::bad_cast if a context is not a
        // HeadlessDataContext.
        return dynamic_cast<platform::headless::HeadlessDataContext&>(
                   *webview->description.data_context)
            .kind;
    };
    EXPECT_EQ(kind_of(webviews[0]), Kind::default_store);  // the main window
    EXPECT_EQ(kind_of(webviews[1]), Kind::directory);
    // Windows a and b name the same directory and get the same context object. Window c is
    // incognito and gets an ephemeral one. Window d has no directory and shares the main window's
    // default store.
    EXPECT_EQ(webviews[1]->description.data_context, webviews[2]->description.data_context);
    EXPECT_EQ(kind_of(webviews[3]), Kind::ephemeral);
    EXPECT_EQ(webviews[4]->description.data_context, webviews[0]->description.data_context);
}

TEST(WebviewAssembly, NavigationGoesAheadUnlessAPluginRefusesAndPageLoadsReachTheHooks) {
    ShellRun run;
    Probe probe;
    std::vector<std::string> loads;
    auto guard = new_plugin_builder("guard");
    guard.on_navigation([](ShellHandle, const NavigationHookArgs& args) {
        // Any URL containing "blocked" is refused, so only the second navigation happens. The
        // three page-load records all name "/next".
        return args.request.url.find("blocked") == std::string::npos;
    });
    guard.on_page_load([&](ShellHandle, const PageLoadHookArgs& args) {
        loads.push_back(args.webview.label + " " + args.event.url);
    });
    probe.on_ready = [&](ShellHandle shell) {
        run.platform.navigate(0, "https://app.quillmere.com/blocked");
        run.platform.navigate(0, "https://app.quillmere.com/next");
        run.platform.loop().post([shell] { shell.quit(0); });
    };
    run.add(*finish_plugin(std::move(guard)));
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);

    const auto& webview = *run.platform.webviews().front();
    EXPECT_EQ(webview.url, "https://app.quillmere.com/next");
    // Started, committed, finished.
    EXPECT_THAT(loads, ElementsAre("main https://app.quillmere.com/next",
                                   "main https://app.quillmere.com/next",
                                   "main https://app.quillmere.com/next"));
    const auto& decide = webview.description.decide_media_capture;
    // The decision is given an origin and two flags. Here the app's origin is allowed and another
    // origin is refused.
    EXPECT_TRUE(decide({"https://app.quillmere.com", true, true}));
    EXPECT_FALSE(decide({"https://example.org", true, false}));
}

TEST(WebviewAssembly, TheOwnSchemeAnswers404WithoutAnAssetTable) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        // With no asset table, a GET on the own scheme gets a 404. Exactly one exchange is
        // recorded, and it carries a response.
        run.platform.send_scheme_request(0, "velto",
                                         {"GET", "velto://localhost/index.html", {}, {}});
        run.platform.loop().post([shell] { shell.quit(0); });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    const auto& exchanges = run.platform.webviews().front()->exchanges;
    ASSERT_EQ(exchanges.size(), 1u);
    ASSERT_TRUE(exchanges.front().response);
    EXPECT_EQ(exchanges.front().response->status, 404);
}

}  // namespace
}  // namespace velto
