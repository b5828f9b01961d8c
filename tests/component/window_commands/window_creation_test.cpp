// Windows that pages open: the order of the checks and their texts, labels that stay unique
// under concurrent creation, the meeting window as the web client opens it, and the events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "context/access/access_check.hpp"
#include "context/access/build_access_rules.hpp"
#include "shell/window_commands/window_label.hpp"
#include "window_commands_fixture.hpp"

namespace velto {
namespace {

using testing::CommandsRun;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::meeting_options;
using ::testing::Not;
using testing::PageCaller;
using ::testing::UnorderedElementsAre;
using json = nlohmann::json;

// Shared by two cases: the label check gives the same text for the webview and window groups.
constexpr const char* kLabelError =
    "runtime error: Window labels must only include alphanumeric characters, `-`, `/`, `:` and "
    "`_`.";

// Letters and digits of any script pass, and so does the empty label. Punctuation other than the
// four marks, whitespace, an emoji and malformed UTF-8 sequences fail.
TEST(WindowLabels, LettersAndDigitsOfAnyScriptAndFourMarksPass) {
    for (const char* label : {"meeting-1", "Встреча", "会議:x/y_z", "٣-ß", ""}) {
        EXPECT_TRUE(is_valid_label(label)) << label;
    }
    for (const char* label : {"a.b", "a b", "tab\t", "emoji-\xF0\x9F\x98\x80", "bad-\xC3",
                              "over-\xC0\xAF", "quote\"", "semi;"}) {
        EXPECT_FALSE(is_valid_label(label)) << label;
    }
}

// One refused request: the command, the plug-in group it is sent to, the body, and the exact error
// expected.
struct CreationCase {
    const char* name;
    const char* command;  // of the group below
    const char* group;
    json body;
    std::string error;
};

TEST(WindowCreation, EachCheckRefusesWithItsTextAndCreatesNothing) {
    // Returns a changed copy, so meeting itself stays as built.
    auto with = [](json options, const char* key, json value) {
        options[key] = std::move(value);
        return options;
    };
    const auto meeting = meeting_options("meeting-x");
    // Several cases pin the order of the checks. "missing parent" also carries a bad label but
    // fails on the parent. "one field twice" treats max-width as maxWidth. A window with no label
    // defaults to "main", which is refused against the webview registry or the window registry
    // depending on the group.
    const std::vector<CreationCase> cases{
        {"no options", "create_webview_window", "webview", json::object(),
         "invalid args `options` for command `create_webview_window`: command "
         "create_webview_window missing required key options"},
        {"options not an object",
         "create_webview_window",
         "webview",
         {{"options", "x"}},
         "invalid args `options` for command `create_webview_window`: invalid type: string "
         "`\"x\"`, expected a window settings object"},
        {"unknown key",
         "create_webview_window",
         "webview",
         {{"options", with(meeting, "colour", "red")}},
         "invalid args `options` for command `create_webview_window`: unknown field `colour`"},
        {"one field twice",
         "create_webview_window",
         "webview",
         {{"options", with(with(meeting, "maxWidth", 900), "max-width", 900)}},
         "invalid args `options` for command `create_webview_window`: duplicate field "
         "`maxWidth`"},
        {"missing parent",
         "create_webview_window",
         "webview",
         {{"options", with(with(meeting, "parent", "nope"), "label", "bad label")}},
         "window not found"},
        {"full stop",
         "create_webview_window",
         "webview",
         {{"options", with(meeting, "label", "a.b")}},
         kLabelError},
        {"blank", "create", "window", {{"options", with(meeting, "label", "a b")}}, kLabelError},
        {"label left out",
         "create_webview_window",
         "webview",
         {{"options", {{"title", "x"}}}},
         "a webview with label `main` already exists"},
        {"window label taken",
         "create",
         "window",
         {{"options", {{"label", "main"}}}},
         "a window with label `main` already exists"},
        {"script address",
         "create_webview_window",
         "webview",
         {{"options", with(meeting, "url", "javascript:alert(1)")}},
         "invalid args `options` for command `create_webview_window`: a page may open windows "
         "only on http, https and velto addresses, not `javascript:`"},
        {"local file",
         "create_webview_window",
         "webview",
         {{"options", with(meeting, "url", "file:///etc/passwd")}},
         "invalid args `options` for command `create_webview_window`: a page may open windows "
         "only on http, https and velto addresses, not `file:`"},
        {"data directory",
         "create_webview_window",
         "webview",
         {{"options", with(meeting, "dataDirectory", "/home")}},
         "invalid args `options` for command `create_webview_window`: a page may not choose the "
         "data directory of a window"},
    };
    CommandsRun run;
    std::vector<std::string> errors;
    std::vector<std::string> labels;
    // The run returns 0 because the driver quits the shell with 0 once the steps end.
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const auto& c : cases) {
            errors.push_back(page.call(c.group, c.command, c.body).error());
        }
        labels = page.shell().window_labels();
        // Waits until every change posted on the main thread has been carried out, so the
        // platform's window count below is final.
        page.settle();
    }),
              0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(errors[i], cases[i].error) << cases[i].name;
    }
    EXPECT_THAT(labels, ElementsAre("main"));
    // No refused request left a window behind on the platform.
    EXPECT_EQ(run.platform().windows().size(), 1u);
}

TEST(WindowCreation, MaxWidthUnderItsOtherNameWorksLikeMaxWidth) {
    CommandsRun run;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        auto options = meeting_options("meeting-w");
        // The other name of maxWidth. On its own it is accepted; together with maxWidth it counts
        // as a duplicate.
        options["max-width"] = 900;
        EXPECT_TRUE(page.webview("create_webview_window", {{"options", options}}).ok());
        page.settle();
    }),
              0);
    ASSERT_EQ(run.platform().windows().size(), 2u);
    // back() is the window created last, the meeting window.
    EXPECT_EQ(run.platform().windows().back()->description.max_width, 900);
}

TEST(WindowCreation, TheMeetingWindowIsListedAtOnceAndItsLabelIsFreedWhenItCloses) {
    CommandsRun run;
    json listed;
    json webviews;
    std::string second;
    std::string after_close;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        const json request{{"options", meeting_options("meeting-abc")}};
        // A successful creation answers with the JSON text "null".
        ASSERT_EQ(page.webview("create_webview_window", request).text(), "null");
        listed = page.window("get_all_windows").value();
        webviews = page.webview("get_all_webviews").value();
        // While the meeting window is open, its label is taken.
        second = page.webview("create_webview_window", request).error();
        page.settle();
        // The close button of the meeting window. Closing takes more than one turn of the
        // loop (the close request goes out to the pages first), so wait until it is gone.
        run.platform().click_close(run.platform().windows().back()->id);
        // Polls get_all_windows every 5 ms, for at most 10 seconds, until only the main window is
        // left.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (page.window("get_all_windows").value().size() > 1 &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Once the window is gone, the same label can be used again.
        after_close = page.webview("create_webview_window", request).text();
        page.settle();
    }),
              0);
    EXPECT_THAT(listed, UnorderedElementsAre("main", "meeting-abc"));
    EXPECT_THAT(webviews, UnorderedElementsAre(
                              json{{"window_label", "main"}, {"label", "main"}},
                              json{{"window_label", "meeting-abc"}, {"label", "meeting-abc"}}));
    EXPECT_EQ(second, "a webview with label `meeting-abc` already exists");
    EXPECT_EQ(after_close, "null");
    // Main, the closed meeting window and the new one: the platform keeps a record of each window
    // it created.
    EXPECT_EQ(run.platform().windows().size(), 3u);
}

TEST(WindowCreation, TheMeetingWindowGetsTheMainWindowsScriptsAndWebsiteData) {
    CommandsRun run;
    run.shell_run().inputs.default_window_icon =
        platform::WindowIconPixels{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        ASSERT_TRUE(
            page.webview("create_webview_window", {{"options", meeting_options("meeting-abc")}})
                .ok());
        page.settle();
    }),
              0);
    ASSERT_EQ(run.platform().windows().size(), 2u);
    ASSERT_EQ(run.platform().webviews().size(), 2u);
    const auto& window = *run.platform().windows().back();
    EXPECT_EQ(window.title, "Meeting");
    // The meeting options give no size, so the window gets 800 by 600.
    EXPECT_EQ(window.inner_size, (platform::PhysicalSize{800, 600}));
    EXPECT_TRUE(window.visible);
    EXPECT_TRUE(window.focused);
    EXPECT_TRUE(window.description.resizable);
    ASSERT_TRUE(window.description.icon);
    EXPECT_EQ(window.description.icon->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    const auto& main = *run.platform().webviews().front();
    const auto& meeting = *run.platform().webviews().back();
    EXPECT_EQ(meeting.url, "https://app.quillmere.com/meetingroom/meeting-abc");
    // The meeting web view shares the main one's data context, so both see the same website data.
    EXPECT_EQ(meeting.description.data_context, main.description.data_context);
    EXPECT_TRUE(meeting.description.data_context->is_persistent());
    EXPECT_EQ(meeting.description.schemes.size(), 2u);
    ASSERT_EQ(meeting.description.user_scripts.size(), main.description.user_scripts.size());
    // The same scripts, except the one that names the window.
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < main.description.user_scripts.size(); ++i) {
        if (main.description.user_scripts[i] != meeting.description.user_scripts[i]) {
            differing.push_back(i);
        }
    }
    ASSERT_EQ(differing.size(), 1u);
    const auto& own = meeting.description.user_scripts[differing.front()];
    EXPECT_THAT(own, HasSubstr("meeting-abc"));
    EXPECT_THAT(main.description.user_scripts[differing.front()], Not(HasSubstr("meeting-abc")));

    // Its label matches the grants' window pattern, so its pages may call what the main
    // window's pages may.
    const auto rules = quillmere::build_access_rules();
    const quillmere::RequestOrigin service{
        quillmere::RemotePage{*parse_web_address("https://app.quillmere.com/")}};
    for (const char* command : {"plugin:window|get_all_windows", "plugin:window|set_badge_count",
                                "plugin:webview|create_webview_window"}) {
        // The label stands as both window and web view, and the request comes from the web
        // client's address.
        EXPECT_TRUE(quillmere::access_check(rules, command, "meeting-abc", "meeting-abc", service))
            << command;
    }
    // A label outside the pattern is refused, even for a command that meeting windows may call.
    EXPECT_FALSE(
        quillmere::access_check(rules, "plugin:window|get_all_windows", "other", "other", service));
}

TEST(WindowCreation, CreateMakesAWindowWithoutAWebView) {
    CommandsRun run;
    json windows;
    json webviews;
    // "create" in the window group makes only a window: the web view count stays at one.
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        ASSERT_EQ(
            page.window("create", {{"options", {{"label", "plain"}, {"title", "Plain"}}}}).text(),
            "null");
        windows = page.window("get_all_windows").value();
        webviews = page.webview("get_all_webviews").value();
        page.settle();
    }),
              0);
    EXPECT_THAT(windows, UnorderedElementsAre("main", "plain"));
    EXPECT_EQ(webviews.size(), 1u);
    EXPECT_EQ(run.platform().windows().size(), 2u);
    EXPECT_EQ(run.platform().webviews().size(), 1u);
}

TEST(WindowCreation, ConcurrentCreationsWithOneLabelLetExactlyOneWin) {
    // 24 threads: half send through the webview group and half through the window group.
    constexpr int kThreads = 24;
    CommandsRun run;
    std::vector<std::string> outcomes(kThreads);
    std::vector<std::string> labels;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        // All callers are released together, so their requests overlap as much as possible.
        std::latch start(kThreads);
        std::vector<std::thread> callers;
        for (int i = 0; i < kThreads; ++i) {
            callers.emplace_back([&, i] {
                start.arrive_and_wait();
                const json request{{"options", meeting_options("meeting-race")}};
                // Half through each group, which check in opposite order of the registries.
                const auto answer = i % 2 == 0 ? page.webview("create_webview_window", request)
                                               : page.window("create", request);
                outcomes[static_cast<std::size_t>(i)] = answer.ok() ? "won" : answer.error();
            });
        }
        for (auto& caller : callers) {
            caller.join();
        }
        labels = page.shell().window_labels();
        page.settle();
    }),
              0);
    // Exactly one creation succeeds. Each loser is refused by whichever registry it checked first.
    EXPECT_EQ(std::ranges::count(outcomes, "won"), 1);
    for (const auto& outcome : outcomes) {
        if (outcome != "won") {
            EXPECT_THAT(outcome,
                        ::testing::AnyOf("a webview with label `meeting-race` already exists",
                                         "a window with label `meeting-race` already exists"));
        }
    }
    EXPECT_THAT(labels, UnorderedElementsAre("main", "meeting-race"));
    // Only one meeting window reached the platform.
    EXPECT_EQ(run.platform().windows().size(), 2u);
}

TEST(WindowCreation, ListenersHearOfTheWebViewAndThenOfTheWindow) {
    CommandsRun run;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const char* event : {"velto://webview-created", "velto://window-created"}) {
            ASSERT_TRUE(
                page.call("event", "listen",
                          json{{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", 1}})
                    .ok());
        }
        ASSERT_TRUE(
            page.webview("create_webview_window", {{"options", meeting_options("meeting-ev")}})
                .ok());
        page.settle();
    }),
              0);
    std::vector<std::string> heard;
    // Events reach listeners as scripts evaluated in the main web view. The order of these scripts
    // gives the order in which the events were heard.
    for (const auto& script : run.platform().webviews().front()->evaluated_scripts) {
        if (script.find("payload") == std::string::npos) {
            continue;  // a listener's registration
        }
        for (const char* event : {"velto://webview-created", "velto://window-created"}) {
            if (script.find(event) != std::string::npos) {
                heard.push_back(event);
                EXPECT_THAT(script, HasSubstr("meeting-ev"));
            }
        }
    }
    // The web view's creation is announced before the window's.
    EXPECT_THAT(heard, ElementsAre("velto://webview-created", "velto://window-created"));
}

// The parsed options keep only the last of a key written twice; the text they came from still
// shows it, on either road, also below the options. A repeat elsewhere in the body counts once.
TEST(WindowCreation, AKeyWrittenTwiceInTheOptionsIsRefused) {
    struct Row {
        std::string text;
        std::string at;  // where the body sits in the text
        std::string error;
    };
    const std::string refused =
        "invalid args `options` for command `create_webview_window`: duplicate field `label`";
    // The second row places the body under /payload of a larger text. The third repeats a key
    // inside a nested object. The last repeats a key outside the options, and the call is
    // accepted.
    const std::vector<Row> rows{
        {R"({"options":{"label":"meeting-a","label":"meeting-b"}})", "", refused},
        {R"({"cmd":"c","payload":{"options":{"label":"meeting-a","label":"meeting-b"}}})",
         "/payload", refused},
        {R"({"options":{"label":"meeting-c","preventOverflow":{"width":1,"width":2}}})", "",
         "invalid args `options` for command `create_webview_window`: duplicate field `width`"},
        {R"({"x":1,"x":2,"options":{"label":"meeting-d"}})", "", ""},
    };
    CommandsRun run;
    std::vector<std::string> errors;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const auto& row : rows) {
            // BodySource holds the original text, where the repeated key is still visible after
            // parsing has dropped it.
            auto text = std::make_shared<const std::string>(row.text);
            const auto whole = json::parse(*text);
            // The body sent is the part of the parsed text at row.at, or all of it when at is
            // empty.
            const json body = row.at.empty() ? whole : whole.at(json::json_pointer(row.at));
            const auto answer = page.call("webview", "create_webview_window", body, "main",
                                          BodySource{text, row.at});
            errors.push_back(answer.ok() ? "" : answer.error());
        }
        page.settle();
    }),
              0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(errors[i], rows[i].error) << rows[i].text;
    }
}

}  // namespace
}  // namespace velto
