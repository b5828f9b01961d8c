// Page listeners: registration through the "event" plug-in, delivery of native events, and
// the close request a listening page holds back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>

#include "shell/events/event_listener_registry.hpp"
#include "shell/windows/window_from_settings.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using testing::Probe;
using testing::ReplySlot;
using testing::ShellRun;

// Calls an "event" command as a page of `webview` would, and waits for its answer.
CommandReply call_event(ShellHandle shell, std::string command, nlohmann::json body,
                        std::string webview = "main") {
    // Blocks the calling thread until the handler answers, which is why callers run it through
    // off_the_pool.
    ReplySlot slot;
    auto invocation = testing::invocation_for(shell, std::move(command), std::move(body), webview,
                                              slot.responder());
    // taken means the event plug-in accepted the invocation; the answer itself comes through the
    // slot.
    const auto taken = shell.dispatch_to_plugin("event", invocation);
    EXPECT_EQ(taken, DispatchOutcome::taken);
    auto reply = slot.wait();
    EXPECT_TRUE(reply) << "no answer";
    // A missing answer fails the check above and yields an error reply, so callers can still
    // compare.
    return reply.value_or(CommandReply::error_message("no answer"));
}

// handler is the page's own callback number. Listen answers with a separate event id, which counts
// from 0 in these runs.
nlohmann::json listen_body(std::string event, nlohmann::json target, std::uint32_t handler) {
    return {{"event", std::move(event)}, {"target", std::move(target)}, {"handler", handler}};
}

// The JSON text of a success, or "<not ok>" for any other reply, so a failed call shows up in the
// comparison.
std::string ok_json(const CommandReply& reply) {
    const auto* ok = std::get_if<CommandReply::JsonSuccess>(&reply.body());
    return ok ? ok->json : "<not ok>";
}

// The steps wait for answers that event commands give from tasks of the pool, so they run as
// blocking work, beside the workers: no task waits behind them, whatever the pool's size.
void off_the_pool(ShellHandle shell, std::function<void()> steps) {
    shell.spawn_blocking([steps = std::move(steps)] { steps(); });
}

// The main page listens for close requests on its window with handler 77 and gets event id 0. A
// click on the close button then sends the page a dispatch with ids [0]. The window stays open
// until the page itself destroys it.
TEST(PageEvents, ACloseRequestIsHeldBackWhileAPageOfTheWindowListens) {
    ShellRun run;
    Probe probe;
    std::string listen_answer;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            listen_answer =
                ok_json(call_event(shell, "listen",
                                   listen_body("velto://close-requested",
                                               {{"kind", "Window"}, {"label", "main"}}, 77)));
            (void)shell.run_on_main_thread(
                [&] { run.platform.click_close(run.window_id("Quillmere")); });
        });
    };
    std::optional<bool> open_after_request;
    probe.on_event = [&](ShellHandle shell, const LoopEvent& event) {
        if (std::holds_alternative<WindowCloseRequestedEvent>(event)) {
            // Runs after the shell has handled the request; the page then closes the window.
            run.platform.loop().post([&, shell] {
                // Read before the destroy below. False here would mean the close went through
                // despite the listener.
                open_after_request = !run.platform.windows().front()->destroyed;
                shell.destroy_window("main");
            });
        }
    };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    const auto& webview = *run.platform.webviews().front();
    // The first listener of this run gets event id 0.
    EXPECT_EQ(listen_answer, "0");
    EXPECT_EQ(open_after_request, true) << "the window did not wait for its page";
    const auto& scripts = webview.evaluated_scripts;
    // The registration script stores handler 77 under the event at slot 0.
    EXPECT_THAT(scripts,
                Contains(HasSubstr("[\"velto://close-requested\"]||{})[0]={handlerId:77}")));
    EXPECT_THAT(scripts, Contains("window.__internal_unstable_listeners_function_id__({event:"
                                  "\"velto://close-requested\",payload:null},[0])"));
    EXPECT_THAT(probe.events, Contains("close-requested:main"));
    EXPECT_THAT(probe.events, Contains("destroyed:main"));
}

// After unlisten with the id that listen returned, no page listens, so the click closes "main" at
// once.
TEST(PageEvents, WithoutAListenerTheWindowClosesAtOnceAndUnlistenStopsDelivery) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            const auto id =
                ok_json(call_event(shell, "listen",
                                   listen_body("velto://close-requested",
                                               {{"kind", "Window"}, {"label", "main"}}, 5)));
            // stoul turns the JSON text of the id into the number that unlisten takes as eventId.
            call_event(shell, "unlisten",
                       {{"event", "velto://close-requested"}, {"eventId", std::stoul(id)}});
            (void)shell.run_on_main_thread(
                [&] { run.platform.click_close(run.window_id("Quillmere")); });
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform.windows().front()->destroyed);
}

// A listening page that navigates away takes its listeners along: the next page, which does
// not listen, lets the window close.
TEST(PageEvents, APageLoadClearsTheListenersOfTheDocumentBefore) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            call_event(
                shell, "listen",
                listen_body("velto://close-requested", {{"kind", "Window"}, {"label", "main"}}, 5));
            run.platform.navigate(0, "https://app.quillmere.com/elsewhere");
            (void)shell.run_on_main_thread(
                [&] { run.platform.click_close(run.window_id("Quillmere")); });
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(run.platform.windows().front()->destroyed);
}

// What was meant for one document never runs in the one that replaced it.
TEST(PageEvents, ScriptsForADocumentThatHasGoneAreDropped) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        // The document number before navigating; the navigation gives "main" a new one.
        const std::uint64_t before = shell.current_document("main");
        run.platform.navigate(0, "https://app.quillmere.com/next");
        // Posted, so both scripts go out in one task after the navigation. The one for the old
        // number is dropped, and the one for the current number runs.
        run.platform.loop().post([&run, shell, before] {
            shell.evaluate_in_document("main", before, "for the page before");
            shell.evaluate_in_document("main", shell.current_document("main"), "for this page");
            // Posted again so the quit comes after the scripts.
            run.platform.loop().post([shell] { shell.quit(0); });
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    const auto& scripts = run.platform.webviews().front()->evaluated_scripts;
    EXPECT_THAT(scripts, Contains("for this page"));
    EXPECT_THAT(scripts, ::testing::Not(Contains("for the page before")));
}

// A listen waits for its turn as a task; the page that asked may have gone meanwhile. The
// listener is then not entered at all, so the next page hears nothing meant for the one
// before and does not hold back a close for it.
TEST(PageEvents, AListenFromADocumentThatHasGoneEntersNoListener) {
    // Here listen is dispatched with the number of the document before a navigation. It is refused
    // and the registry keeps no recipient. A later emit then reaches no script, and the close
    // click destroys the window.
    ShellRun run;
    Probe probe;
    CommandReply answer = CommandReply::ok(nullptr);
    std::size_t left_listening = 1;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            // Asked through query_main_thread, as these steps run off the main thread.
            const std::uint64_t asked_from =
                *shell.query_main_thread([&] { return shell.current_document("main"); });
            run.platform.navigate(0, "https://elsewhere.example/");
            ReplySlot slot;
            auto invocation = testing::invocation_for(
                shell, "listen",
                listen_body("velto://close-requested", {{"kind", "Window"}, {"label", "main"}}, 5),
                "main", slot.responder());
            // Marks the invocation as coming from the document that has since been replaced.
            invocation.document = asked_from;
            shell.dispatch_to_plugin("event", invocation);
            answer = slot.wait().value_or(CommandReply::ok("no answer"));
            shell.emit_to(EventTarget::window("main"), "velto://close-requested", nullptr);
            // Counts recipients of close requests for any target; 0 shows that the listen entered
            // nothing.
            left_listening =
                shell.listeners().recipients("velto://close-requested", EventTarget::any()).size();
            (void)shell.run_on_main_thread([&, shell] {
                run.platform.click_close(run.window_id("Quillmere"));
                // Ends the run should the close be held back.
                run.platform.loop().post([shell] { shell.quit(0); });
            });
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_FALSE(answer.is_ok());
    EXPECT_EQ(left_listening, 0u);
    EXPECT_TRUE(run.platform.windows().front()->destroyed) << "a close was held for no page";
    for (const auto& script : run.platform.webviews().front()->evaluated_scripts) {
        EXPECT_THAT(script, ::testing::Not(HasSubstr("close-requested")))
            << "reached the next page";
    }
}

// An event goes to its listeners' document: when another document commits between the
// emission and the script's turn on the main thread, the script is dropped.
TEST(PageEvents, AnEventOnItsWayWhenThePageGoesDoesNotReachTheNextPage) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            call_event(shell, "listen", listen_body("news", {{"kind", "Any"}}, 1));
            // The main thread waits while the navigation and then the event's script queue up.
            std::promise<void> queued;
            (void)shell.run_on_main_thread([done = queued.get_future().share()] { done.wait(); });
            run.platform.navigate(0, "https://elsewhere.example/");
            shell.emit("news", "for the page that listened");
            // Frees the main thread. The navigation commits before the script's turn, so the
            // script belongs to a document that has gone.
            queued.set_value();
            (void)shell.query_main_thread([] {});
            // The query above waited behind both queued tasks, so quit comes only after the script
            // has been handled.
            shell.quit(0);
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    for (const auto& script : run.platform.webviews().front()->evaluated_scripts) {
        EXPECT_THAT(script, ::testing::Not(HasSubstr("for the page that listened")));
    }
}

// Three listeners in "main": news on its own window with handler 1, window creation with 2 and
// webview creation with 3. They get event ids 0, 1 and 2, which the dispatch scripts carry. An
// emit_to the web view "other" does not reach "main", a name with a space is refused, and creating
// "meeting-1" sends both creation events with its label.
TEST(PageEvents, EmitReachesListenersAndCreationEventsReachPages) {
    ShellRun run;
    Probe probe;
    CommandReply bad_name = CommandReply::ok(nullptr);
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            call_event(shell, "listen",
                       listen_body("news", {{"kind", "Window"}, {"label", "main"}}, 1));
            call_event(shell, "listen",
                       listen_body("velto://window-created", {{"kind", "Any"}}, 2));
            call_event(shell, "listen",
                       listen_body("velto://webview-created", {{"kind", "Any"}}, 3));
            call_event(shell, "emit", {{"event", "news"}, {"payload", {{"n", 1}}}});
            call_event(shell, "emit_to",
                       {{"target", {{"kind", "Webview"}, {"label", "other"}}}, {"event", "news"}});
            // The space puts "bad name" outside the characters the error allows.
            bad_name = call_event(shell, "emit", {{"event", "bad name"}});
            (void)shell.create_window(window_request_from_settings(
                testing::window_settings("meeting-1", "https://app.quillmere.com/m", "Meeting"),
                std::nullopt));
            shell.quit(0);
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);

    const auto& scripts = run.platform.webviews().front()->evaluated_scripts;
    // The dispatch script a page receives: the event name, the payload as JSON text, and the
    // listener ids as an array.
    const auto dispatch = [](std::string event, std::string payload, std::string ids) {
        return "window.__internal_unstable_listeners_function_id__({event:\"" + event +
               "\",payload:" + payload + "}," + ids + ")";
    };
    EXPECT_THAT(scripts, Contains(dispatch("news", "{\"n\":1}", "[0]")));
    EXPECT_EQ(
        std::ranges::count_if(
            scripts, [](const std::string& s) { return s.find("{event:\"news\"") != s.npos; }),
        1);  // the emit to another web view did not reach it
    EXPECT_THAT(scripts,
                Contains(dispatch("velto://webview-created", "{\"label\":\"meeting-1\"}", "[2]")));
    EXPECT_THAT(scripts,
                Contains(dispatch("velto://window-created", "{\"label\":\"meeting-1\"}", "[1]")));
    EXPECT_EQ(bad_name, CommandReply::error_message(
                            "invalid args `event` for command `emit`: Event name must include "
                            "only alphanumeric characters, `-`, `/`, `:` and `_`."));
}

// A second window, "meeting-own", has its theme fixed to light. When the desktop turns dark, only
// listener 0 in "main" is called, with "dark". The theme command then answers "dark" for main and
// "light" for meeting-own.
TEST(PageEvents, ADesktopThemeChangeReachesTheListeningPagesOfEachWindowThatFollowsIt) {
    ShellRun run;
    auto own = testing::window_settings("meeting-own", "https://app.quillmere.com/m", "Own");
    own.theme = quillmere::Theme::light;
    // It becomes window and web view 1 in the platform's lists, after "main" at 0.
    run.inputs.windows.push_back(std::move(own));
    Probe probe;
    std::string main_theme;
    std::string own_theme;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            // Both listen on any target: each hears only its own window's change.
            call_event(shell, "listen", listen_body("velto://theme-changed", {{"kind", "Any"}}, 4));
            call_event(shell, "listen", listen_body("velto://theme-changed", {{"kind", "Any"}}, 6),
                       "meeting-own");
            run.platform.set_desktop_theme(platform::Theme::dark);
            // Calls the window plug-in's theme command as the given web view would, and returns
            // the JSON answer.
            const auto theme_of = [&](std::string webview) {
                ReplySlot slot;
                auto invocation = testing::invocation_for(shell, "theme", nlohmann::json::object(),
                                                          std::move(webview), slot.responder());
                shell.dispatch_to_plugin("window", invocation);
                return ok_json(slot.wait().value_or(CommandReply::error_message("no answer")));
            };
            main_theme = theme_of("main");
            own_theme = theme_of("meeting-own");
            shell.quit(0);
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);

    // Counts the theme-changed dispatch scripts evaluated in the web view at this index.
    const auto heard = [&](std::size_t webview) {
        return std::ranges::count_if(
            run.platform.webviews().at(webview)->evaluated_scripts, [](const std::string& script) {
                return script.find("velto://theme-changed\",payload") != std::string::npos;
            });
    };
    EXPECT_THAT(run.platform.webviews().at(0)->evaluated_scripts,
                Contains("window.__internal_unstable_listeners_function_id__({event:"
                         "\"velto://theme-changed\",payload:\"dark\"},[0])"));
    EXPECT_EQ(heard(0), 1);
    EXPECT_EQ(heard(1), 0);  // its own theme does not change with the desktop
    EXPECT_EQ(main_theme, "\"dark\"");
    EXPECT_EQ(own_theme, "\"light\"");
}

// A listen without handler names the handler key, and a handler of -1 is refused. An array body is
// reported as missing event.
TEST(PageEvents, ArgumentErrorsUseThePageFacingTexts) {
    ShellRun run;
    Probe probe;
    std::vector<CommandReply> replies;
    probe.on_ready = [&](ShellHandle shell) {
        off_the_pool(shell, [&, shell] {
            replies.push_back(
                call_event(shell, "listen", {{"event", "x"}, {"target", {{"kind", "Any"}}}}));
            auto negative = listen_body("x", {{"kind", "Any"}}, 1);
            negative["handler"] = -1;
            replies.push_back(call_event(shell, "listen", negative));
            replies.push_back(call_event(shell, "listen", nlohmann::json::array()));
            shell.quit(0);
        });
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0],
              CommandReply::error_message("invalid args `handler` for command `listen`: "
                                          "command listen missing required key handler"));
    // For -1 only the failure is checked, not its text.
    EXPECT_FALSE(replies[1].is_ok());
    EXPECT_EQ(replies[2], CommandReply::error_message("invalid args `event` for command `listen`: "
                                                      "command listen missing required key event"));
}

}  // namespace
}  // namespace velto
