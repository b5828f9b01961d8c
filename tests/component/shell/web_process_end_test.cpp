// A web view whose web process ends: what it had pending goes, and the view loads its address
// again, unless its process had ended a minute or less before; then it shows the program's
// own page, whose link brings the address back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "shell/events/event_listener_registry.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using platform::WebProcessEnd;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Probe;
using testing::ShellRun;

constexpr const char* kAddress = "https://app.quillmere.com/doc?id=1";

struct EndCase {
    WebProcessEnd::Reason reason;
    std::chrono::seconds at;  // since the first end
    std::size_t reloads;      // of the address, so far
    std::size_t own_pages;    // shown so far
};

// Ends apart by 59 s, 61 s and more, each measured from the one before; the program's own
// request counts for nothing.
TEST(WebProcessEnd, FirstEndReloadsAnotherWithinAMinuteShowsTheOwnPage) {
    using Reason = WebProcessEnd::Reason;
    const std::vector<EndCase> ends{
        {Reason::crashed, 0s, 1, 0},
        {Reason::crashed, 59s, 1, 1},
        {Reason::exceeded_memory_limit, 120s, 2, 1},
        {Reason::requested, 150s, 2, 1},
        {Reason::crashed, 190s, 3, 1},
        {Reason::crashed, 200s, 3, 2},
    };
    ShellRun run;
    Probe probe;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<std::size_t, std::size_t>> seen;
    // One end at a time, each after what the one before led to.
    std::function<void(std::size_t)> end_at = [&](std::size_t i) {
        if (i == ends.size()) {
            probe.shell.quit(0);
            return;
        }
        run.platform.end_web_process(0, WebProcessEnd{ends[i].reason, start + ends[i].at});
        run.platform.loop().post([&, i] {
            const auto& webview = *run.platform.webviews().front();
            seen.emplace_back(webview.loaded_urls.size(), webview.loaded_html.size());
            if (webview.url == "about:blank") {
                run.platform.navigate(0, kAddress);  // the user follows the own page's link
            }
            run.platform.loop().post([&, i] { end_at(i + 1); });
        });
    };
    probe.on_ready = [&](ShellHandle) {
        run.platform.navigate(0, kAddress);
        run.platform.loop().post([&] { end_at(0); });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);

    ASSERT_EQ(seen.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(seen[i], std::make_pair(ends[i].reloads, ends[i].own_pages))
            << "after the end at " << ends[i].at.count() << " s";
    }
    const auto& webview = *run.platform.webviews().front();
    EXPECT_THAT(webview.loaded_urls, ElementsAre(kAddress, kAddress, kAddress));
    ASSERT_EQ(webview.loaded_html.size(), 2u);
    EXPECT_THAT(webview.loaded_html.front(), HasSubstr("<a href=\"https://app.quillmere.com/"
                                                       "doc?id=1\">Reload</a>"));
}

// The dead document's listeners go with it, and so does whatever was on its way to it.
TEST(WebProcessEnd, TheDeadDocumentsListenersChannelDataAndScriptsAreDropped) {
    ShellRun run;
    Probe probe;
    std::size_t listening = 1;
    std::optional<ParkedBody> parked_for_the_dead_page;
    probe.on_ready = [&](ShellHandle shell) {
        const auto before = shell.current_document("main");
        shell.listeners().listen("news", EventTarget::any(), "main", before, 1);
        const auto parked_id =
            shell.state().get<ParkedChannelData>()->park("main", ParkedBody{std::string("1")});
        run.platform.end_web_process(0, WebProcessEnd{WebProcessEnd::Reason::crashed, {}});
        run.platform.loop().post([&, shell, before, parked_id] {
            listening = shell.listeners().recipients("news", EventTarget::any()).size();
            parked_for_the_dead_page =
                shell.state().get<ParkedChannelData>()->take(parked_id, "main");
            shell.evaluate_in_document("main", before, "for the dead page");
            shell.quit(0);
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(listening, 0u);
    EXPECT_FALSE(parked_for_the_dead_page) << "the dead page's channel data was kept";
    EXPECT_THAT(run.platform.webviews().front()->evaluated_scripts,
                ::testing::Not(::testing::Contains("for the dead page")));
}

// The address is only ever text in the own page: one that breaks out of the link runs nothing.
TEST(WebProcessEnd, TheOwnPageWritesTheAddressAsText) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        run.platform.navigate(0, "https://app.quillmere.com/\"><script>x()</script>");
        const auto now = std::chrono::steady_clock::now();
        run.platform.end_web_process(0, WebProcessEnd{WebProcessEnd::Reason::crashed, now});
        run.platform.end_web_process(0, WebProcessEnd{WebProcessEnd::Reason::crashed, now + 1s});
        run.platform.loop().post([shell] { shell.quit(0); });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    const auto& pages = run.platform.webviews().front()->loaded_html;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages.front(), HasSubstr("href=\"https://app.quillmere.com/&quot;&gt;&lt;script&gt;"
                                         "x()&lt;/script&gt;\""));
    EXPECT_THAT(pages.front(), ::testing::Not(HasSubstr("<script>")));
}

}  // namespace
}  // namespace velto
