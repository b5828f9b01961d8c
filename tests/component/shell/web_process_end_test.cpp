// A web view whose web process ends: what it had pending goes, and the view loads its address
// again, unless its process had ended a minute or less before; then it shows the program's
// own page, whose link brings the address back, and when that page's own process ends a minute
// or less later the view stays blank until the user's Reload.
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
using ::testing::HasSubstr;
using testing::Probe;
using testing::ShellRun;

constexpr const char* kAddress = "https://app.quillmere.com/doc?id=1";

// What the view was given after an end, read off its record.
enum class Given { reload, own_page, blank, nothing };

struct EndCase {
    WebProcessEnd::Reason reason;
    std::chrono::seconds at;  // since the first end
    Given given;
    bool user_brings_it_back;  // follows the own page's link, or Reload of the blank view
};

// Ends apart by 59 s, 61 s and more, each measured from the one before; the program's own
// request counts for nothing. The own page's process ending within a minute leaves the view
// blank; later, its end loads the address again. Every address given is the page's, never the
// own page's about:blank.
TEST(WebProcessEnd, EachEndAfterTheOneBeforeDecidesBetweenReloadOwnPageAndBlank) {
    using Reason = WebProcessEnd::Reason;
    const std::vector<EndCase> ends{
        {Reason::crashed, 0s, Given::reload, false},
        {Reason::crashed, 59s, Given::own_page, true},
        {Reason::exceeded_memory_limit, 120s, Given::reload, false},
        {Reason::requested, 150s, Given::nothing, false},
        {Reason::crashed, 190s, Given::reload, false},
        {Reason::crashed, 200s, Given::own_page, false},
        {Reason::crashed, 230s, Given::blank, true},
        {Reason::crashed, 240s, Given::own_page, false},
        {Reason::crashed, 330s, Given::reload, false},
        {Reason::crashed, 335s, Given::own_page, false},
        {Reason::crashed, 340s, Given::blank, false},
    };
    ShellRun run;
    Probe probe;
    const auto start = std::chrono::steady_clock::now();
    std::vector<Given> given;
    std::vector<std::string> addresses;  // loaded again, linked to, or left for Reload
    std::size_t urls = 0;
    std::size_t pages = 0;
    const auto read_record = [&](const platform::headless::WebViewRecord& webview) {
        if (webview.loaded_urls.size() > urls) {
            given.push_back(Given::reload);
            addresses.push_back(webview.loaded_urls.back());
        } else if (webview.loaded_html.size() > pages) {
            given.push_back(Given::own_page);
            addresses.push_back(webview.loaded_html.back());
        } else if (webview.blank_reload_url) {
            given.push_back(Given::blank);
            addresses.push_back(*webview.blank_reload_url);
        } else {
            given.push_back(Given::nothing);
        }
        urls = webview.loaded_urls.size();
        pages = webview.loaded_html.size();
    };
    // One end at a time, each after what the one before led to.
    std::function<void(std::size_t)> end_at = [&](std::size_t i) {
        if (i == ends.size()) {
            probe.shell.quit(0);
            return;
        }
        run.platform.end_web_process(0, WebProcessEnd{ends[i].reason, start + ends[i].at});
        run.platform.loop().post([&, i] {
            read_record(*run.platform.webviews().front());
            if (ends[i].user_brings_it_back) {
                run.platform.navigate(0, kAddress);
            }
            run.platform.loop().post([&, i] { end_at(i + 1); });
        });
    };
    probe.on_ready = [&](ShellHandle) {
        run.platform.navigate(0, kAddress);
        run.platform.loop().post([&] { end_at(0); });
    };
    run.add(probe.plugin());
    ::testing::internal::CaptureStderr();
    const auto status = run.run();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0);

    ASSERT_EQ(given.size(), ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(given[i], ends[i].given) << "after the end at " << ends[i].at.count() << " s";
    }
    for (const auto& address : addresses) {
        EXPECT_THAT(address, ::testing::AnyOf(kAddress, HasSubstr("<a href=\"https://"
                                                                  "app.quillmere.com/doc?id=1\">"
                                                                  "Reload</a>")));
    }
    // Said once for each time the view was left blank.
    std::size_t told = 0;
    for (auto at = said.find("stays empty"); at != std::string::npos;
         at = said.find("stays empty", at + 1)) {
        ++told;
    }
    EXPECT_EQ(told, 2u) << said;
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
