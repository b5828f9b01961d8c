// The window and web-view groups' queries and changes: argument errors, target windows,
// answer forms, the maximize toggle, the dock badge and the commands the groups do not have.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "context/access/built_in_permissions.hpp"
#include "window_commands_fixture.hpp"

namespace velto {
namespace {

using testing::Answer;
using testing::CommandsRun;
using ::testing::ElementsAre;
using testing::PageCaller;
using ::testing::StartsWith;
using json = nlohmann::json;

// One refused request: the command, the JSON body sent to the window group, and the exact error
// text the answer must carry.
struct ArgumentCase {
    const char* command;
    json body;
    const char* error;
};

// Each error names the first key that fails, the command, and why. The u-suffixed
// 9223372036854775808 is one above the i64 maximum, so it is refused as an invalid value rather
// than an invalid type, unlike the 2.5 and "5" cases.
TEST(WindowCommandArguments, BadArgumentsAreAnsweredWithTheInvalidArgsText) {
    const std::vector<ArgumentCase> cases{
        {"inner_size",
         {{"label", 5}},
         "invalid args `label` for command `inner_size`: invalid type: number, expected a "
         "string"},
        {"monitor_from_point",
         {{"x", 1}},
         "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
         "required key y"},
        {"monitor_from_point",
         {{"x", "1"}, {"y", 2}},
         "invalid args `x` for command `monitor_from_point`: invalid type: string `\"1\"`, "
         "expected f64"},
        {"set_badge_count",
         {{"value", 2.5}},
         "invalid args `value` for command `set_badge_count`: invalid type: number `2.5`, "
         "expected i64"},
        {"set_badge_count",
         {{"value", 9223372036854775808u}},
         "invalid args `value` for command `set_badge_count`: invalid value: integer "
         "`9223372036854775808`, expected i64"},
        {"set_badge_count",
         {{"value", "5"}},
         "invalid args `value` for command `set_badge_count`: invalid type: string `\"5\"`, "
         "expected i64"},
        {"set_badge_label",
         {{"value", 5}},
         "invalid args `value` for command `set_badge_label`: invalid type: number, expected a "
         "string"},
    };
    // Inside the run, the lambda only records results. The comparisons happen after run returns 0,
    // so a failure in one case never cuts the rest short.
    CommandsRun run;
    std::vector<std::string> errors;
    std::vector<std::optional<std::string>> badge_after;
    // Each case pushes exactly one error, in order, so errors[i] belongs to cases[i] in the loop
    // below.
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const auto& c : cases) {
            errors.push_back(page.window(c.command, c.body).error());
        }
        // Lets anything the calls posted take effect before the run ends. An empty badge history
        // then shows that none of the three refused set_badge_count calls, and the refused
        // set_badge_label call, reached the badge.
        page.settle();
    }),
              0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(errors[i], cases[i].error) << cases[i].command << " " << cases[i].body;
    }
    // None of the refused badge requests reached the badge.
    EXPECT_TRUE(run.platform().badge_history().empty());
}

// A bytes payload instead of a JSON object: the error names whichever key the command reads first,
// label for inner_size and options for create_webview_window.
TEST(WindowCommandArguments, ARawBytesBodyFailsEveryArgumentRead) {
    CommandsRun run;
    Answer size;
    Answer create;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        size = page.call("window", "inner_size", std::vector<std::uint8_t>{1, 2});
        create = page.call("webview", "create_webview_window", std::vector<std::uint8_t>{1});
    }),
              0);
    EXPECT_EQ(size.error(),
              "invalid args `label` for command `inner_size`: command inner_size expected a value "
              "for key label but the IPC call used a bytes payload");
    EXPECT_EQ(create.error(),
              "invalid args `options` for command `create_webview_window`: command "
              "create_webview_window expected a value for key options but the IPC call used a "
              "bytes payload");
}

// No label, a null label and an empty label all resolve to the calling page's window, main. The
// optional third argument makes meeting-a the caller, so an unlabelled call answers with its
// title, while an explicit "main" label still wins over the caller.
TEST(WindowCommandTargets, TheLabelPicksTheWindowAndItsAbsenceTheCaller) {
    CommandsRun run;
    std::vector<std::string> titles;
    Answer missing_window;
    Answer missing_webview;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        // The meeting window must exist before its title or its label can be asked for; ASSERT
        // stops the lambda if creation failed.
        ASSERT_TRUE(page.webview("create_webview_window",
                                 {{"options", testing::meeting_options("meeting-a")}})
                        .ok());
        for (const json& body : {json::object(), json{{"label", nullptr}}, json{{"label", ""}},
                                 json{{"label", "meeting-a"}}}) {
            titles.push_back(page.window("title", body).value().get<std::string>());
        }
        titles.push_back(
            page.window("title", json::object(), "meeting-a").value().get<std::string>());
        titles.push_back(
            page.window("title", {{"label", "main"}}, "meeting-a").value().get<std::string>());
        // The same unknown label gives a different text in each group: "window not found" here,
        // "webview not found" for the web-view group.
        missing_window = page.window("inner_size", {{"label", "meeting-b"}});
        missing_webview = page.webview("webview_size", {{"label", "meeting-b"}});
    }),
              0);
    // Six titles in call order: three caller defaults, the label meeting-a, caller meeting-a with
    // no label, and label main sent from meeting-a.
    EXPECT_THAT(titles, ElementsAre("Quillmere", "Quillmere", "Quillmere", "Meeting", "Meeting",
                                    "Quillmere"));
    EXPECT_EQ(missing_window.error(), "window not found");
    EXPECT_EQ(missing_webview.error(), "webview not found");
}

TEST(WindowCommandAnswers, SizesPositionsMonitorsAndStatesHaveTheirForms) {
    CommandsRun run;
    // Two monitors set before the run: the first with a work area offset by 32 pixels and scale
    // 2.0, the second with no name, placed to the right at x 1920.
    platform::Monitor screen{.name = "HDMI-1",
                             .size = {1920, 1080},
                             .position = {0, 0},
                             .work_area = {{0, 32}, {1920, 1048}},
                             .scale_factor = 2.0};
    platform::Monitor unnamed{.name = std::nullopt,
                              .size = {1280, 1024},
                              .position = {1920, 0},
                              .work_area = {{1920, 0}, {1280, 1024}},
                              .scale_factor = 1.0};
    // The first monitor in this list is the one primary_monitor answers with, and
    // available_monitors keeps this order.
    run.platform().set_monitors({screen, unnamed});
    // Fractional coordinates check that cursor_position answers with floats exactly as set.
    run.platform().set_cursor_position({12.5, 40.25});
    std::map<std::string, std::string> texts;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const char* command :
             {"get_all_windows", "inner_size", "outer_position", "scale_factor", "title", "theme",
              "is_resizable", "is_fullscreen", "primary_monitor", "available_monitors",
              "cursor_position", "current_monitor"}) {
            texts[command] = page.window(command).text();
        }
        // x 2000 falls inside the second monitor's span, which runs from 1920 to 1920 + 1280 =
        // 3200, so the answer is that unnamed monitor.
        texts["monitor_from_point"] =
            page.window("monitor_from_point", {{"x", 2000}, {"y", 10.5}}).text();
        // x -5 lies left of every monitor, so the answer is JSON null rather than an error.
        texts["off_screen"] = page.window("monitor_from_point", {{"x", -5}, {"y", 0}}).text();
        texts["get_all_webviews"] = page.webview("get_all_webviews").text();
        texts["webview_size"] = page.webview("webview_size").text();
    }),
              0);
    // The expected form of a monitor: camelCase workArea and scaleFactor, with a position/size
    // pair nested inside workArea and the scale printed as a float with ".0".
    const std::string named =
        R"({"name":"HDMI-1","size":{"width":1920,"height":1080},"position":{"x":0,"y":0},)"
        R"("workArea":{"position":{"x":0,"y":32},"size":{"width":1920,"height":1048}},)"
        R"("scaleFactor":2.0})";
    // A monitor with no name answers "name":null, not an empty string.
    const std::string second =
        R"({"name":null,"size":{"width":1280,"height":1024},"position":{"x":1920,"y":0},)"
        R"("workArea":{"position":{"x":1920,"y":0},"size":{"width":1280,"height":1024}},)"
        R"("scaleFactor":1.0})";
    EXPECT_EQ(texts["get_all_windows"], R"(["main"])");
    EXPECT_EQ(texts["inner_size"], R"({"width":1600,"height":900})");
    EXPECT_EQ(texts["outer_position"], R"({"x":0,"y":0})");
    // The main window reports scale 1.0 even though the primary monitor is set to 2.0.
    EXPECT_EQ(texts["scale_factor"], "1.0");
    EXPECT_EQ(texts["title"], R"("Quillmere")");
    EXPECT_EQ(texts["theme"], R"("light")");
    EXPECT_EQ(texts["is_resizable"], "true");
    EXPECT_EQ(texts["is_fullscreen"], "false");
    EXPECT_EQ(texts["primary_monitor"], named);
    EXPECT_EQ(texts["available_monitors"], "[" + named + "," + second + "]");
    EXPECT_EQ(texts["monitor_from_point"], second);
    EXPECT_EQ(texts["off_screen"], "null");
    EXPECT_EQ(texts["cursor_position"], R"({"x":12.5,"y":40.25})");
    // current_monitor answers null here, although two monitors are set.
    EXPECT_EQ(texts["current_monitor"], "null");
    EXPECT_EQ(texts["get_all_webviews"], R"([{"window_label":"main","label":"main"}])");
    // The web view reports 0 by 0 while its window's inner size is 1600 by 900.
    EXPECT_EQ(texts["webview_size"], R"({"width":0,"height":0})");
}

// Two rounds of the toggle: the main window goes maximized, then back to restored. The fixed
// window answers null both times but never becomes maximized.
TEST(WindowMaximizeToggle, MaximizesAndRestoresOnlyAResizableWindow) {
    CommandsRun run;
    std::vector<std::string> main_states;
    std::vector<std::string> fixed_states;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        auto fixed = testing::meeting_options("meeting-fixed");
        // A window that is not resizable makes the toggle do nothing without reporting an error.
        fixed["resizable"] = false;
        ASSERT_TRUE(page.webview("create_webview_window", {{"options", fixed}}).ok());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(page.window("internal_toggle_maximize").text(), "null");
            main_states.push_back(page.window("is_maximized").text());
            EXPECT_EQ(page.window("internal_toggle_maximize", {{"label", "meeting-fixed"}}).text(),
                      "null");
            fixed_states.push_back(
                page.window("is_maximized", {{"label", "meeting-fixed"}}).text());
        }
    }),
              0);
    EXPECT_THAT(main_states, ElementsAre("true", "false"));
    EXPECT_THAT(fixed_states, ElementsAre("false", "false"));
}

// Each count becomes its decimal text, zero and negatives included. A null or missing value clears
// the badge, a label sets its text as given, and the refused call for an unknown window adds
// nothing.
TEST(DockBadge, CountsBecomeTheirDecimalTextAndNoValueClears) {
    CommandsRun run;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const json& body : {json{{"value", 5}}, json{{"value", 0}}, json{{"value", -3}},
                                 json{{"value", nullptr}}, json{{"value", 7}}, json::object()}) {
            EXPECT_EQ(page.window("set_badge_count", body).text(), "null") << body;
        }
        EXPECT_EQ(page.window("set_badge_label", {{"value", "new"}}).text(), "null");
        EXPECT_EQ(page.window("set_badge_count", {{"label", "nope"}, {"value", 1}}).error(),
                  "window not found");
        // Badge changes reach the platform asynchronously, so the history is read only after
        // settling.
        page.settle();
    }),
              0);
    // Seven entries for eight calls: the failed "nope" call is absent.
    EXPECT_THAT(run.platform().badge_history(),
                ElementsAre("5", "0", "-3", std::nullopt, "7", std::nullopt, "new"));
}

// known stays false whether the body is absent, holds a null icon or is raw bytes. The handlers
// refuse these commands by name, without reading arguments, and leave them to the dispatcher.
TEST(CommandsTheGroupsDoNotHave, AreLeftToTheDispatcherWhateverTheirArguments) {
    CommandsRun run;
    std::vector<bool> known;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        known.push_back(page.window("set_overlay_icon").known);
        known.push_back(page.window("set_overlay_icon", {{"icon", nullptr}}).known);
        known.push_back(page.call("window", "set_overlay_icon", std::vector<std::uint8_t>{}).known);
        known.push_back(page.webview("internal_toggle_devtools").known);
    }),
              0);
    EXPECT_THAT(known, ElementsAre(false, false, false, false));
}

// Every other command of the two manifests is known to its handler and answers something.
TEST(CommandsTheGroupsHave, EveryManifestCommandButTheTwoMissingOnesIsKnownAndAnswered) {
    // Each permission in a manifest lists commands_allowed. Gathering them into a set counts a
    // command that several permissions allow only once.
    const auto catalogue = quillmere::build_permission_catalogue();
    std::vector<std::pair<std::string, std::string>> commands;
    for (const auto& [manifest, plugin] :
         {std::pair{"core:window", "window"}, std::pair{"core:webview", "webview"}}) {
        std::set<std::string> names;
        for (const auto& [id, record] : catalogue.at(manifest).permissions) {
            names.insert(record.commands_allowed.begin(), record.commands_allowed.end());
        }
        for (const auto& name : names) {
            // The two commands the groups lack are skipped, and so are close and destroy.
            if (name != "set_overlay_icon" && name != "internal_toggle_devtools" &&
                name != "close" && name != "destroy") {
                commands.emplace_back(plugin, name);
            }
        }
    }
    // The count reads as 76 window names less three and 18 web-view names less one, 90 in all. Any
    // change to either manifest fails here before the sweep runs.
    ASSERT_EQ(commands.size(), 76u - 3u + 18u - 1u);
    CommandsRun run;
    std::vector<std::string> unanswered;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        for (const auto& [plugin, command] : commands) {
            // Every command gets an empty object. Only whether the handler knows the command and
            // gives some reply is checked, not what it answers.
            const auto answer = page.call(plugin, command, json::object());
            if (!answer.known || !answer.reply) {
                unanswered.push_back(plugin + "|" + command);
            }
        }
    }),
              0);
    EXPECT_THAT(unanswered, ElementsAre());
}

// Every body form, from empty JSON to full options to raw bytes, gets the same "not part of this
// build" error. The shell still holds only main afterwards.
TEST(CommandsTheGroupsHave, CreateWebviewAlwaysFailsAndCreatesNothing) {
    CommandsRun run;
    std::vector<std::string> errors;
    std::vector<std::string> labels;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        // CommandBody takes either JSON or bytes, so one loop covers both payload kinds; each body
        // is moved into its call.
        for (CommandBody body :
             {CommandBody(json::object()),
              CommandBody(json{{"options", testing::meeting_options("meeting-c")}}),
              CommandBody(std::vector<std::uint8_t>{0})}) {
            errors.push_back(page.call("webview", "create_webview", std::move(body)).error());
        }
        labels = page.shell().window_labels();
    }),
              0);
    EXPECT_THAT(errors, ::testing::Each(std::string("runtime error: `create_webview` is not part "
                                                    "of this build")));
    EXPECT_THAT(labels, ElementsAre("main"));
}

// The meeting window starts hidden and unfocused, so the true answers can only come from show and
// set_focus having taken effect.
TEST(UngrantedWindowCommands, ShowAndSetFocusPostTheirChange) {
    CommandsRun run;
    std::string visible;
    std::string focused;
    ASSERT_EQ(run.run([&](const PageCaller& page) {
        auto hidden = testing::meeting_options("meeting-h");
        hidden["visible"] = false;
        hidden["focus"] = false;
        ASSERT_TRUE(page.webview("create_webview_window", {{"options", hidden}}).ok());
        // Both commands answer null at once; is_visible and is_focused afterwards check that the
        // change was made.
        EXPECT_EQ(page.window("show", {{"label", "meeting-h"}}).text(), "null");
        EXPECT_EQ(page.window("set_focus", {{"label", "meeting-h"}}).text(), "null");
        visible = page.window("is_visible", {{"label", "meeting-h"}}).text();
        focused = page.window("is_focused", {{"label", "meeting-h"}}).text();
    }),
              0);
    EXPECT_EQ(visible, "true");
    EXPECT_EQ(focused, "true");
}

}  // namespace
}  // namespace velto
