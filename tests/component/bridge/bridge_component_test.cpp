// The bridge inside the running shell on the headless backend: page traffic pushed into the
// main web view's "ipc" scheme and script message handler, answers read from its records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "context/build_application_context.hpp"
#include "shell/bridge/progress_channel.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "shell/scripts/script_sources.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Probe;
using testing::ShellRun;

// Copies each character as one byte; used to build scheme request bodies.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The inverse of bytes_of, used to compare response bodies as strings.
std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A plug-in "probe": "echo" answers its body at once, "later" from a worker thread, "stream"
// sends one small and one large event on the channel "onEvent", "mark" posts `marked` to the
// loop and gives no answer, "quit" ends the run.
PluginInstance probe_commands(const std::function<void()>& marked) {
    // Pages address these commands as "plugin:probe|<command>"; scheme URIs carry that name
    // percent-encoded, as in "plugin%3Aprobe%7Cecho".
    auto builder = new_plugin_builder("probe");
    // Captures `marked` by reference, so a test that assigns the fixture's member after
    // construction is still seen when "mark" runs.
    builder.command_handler([&marked](Invocation& invocation) {
        const ShellHandle shell = invocation.shell;
        if (invocation.command == "echo") {
            invocation.responder.ok(std::get<nlohmann::json>(invocation.body));
        } else if (invocation.command == "later") {
            // The responder is copied into the task, so the answer arrives from another thread
            // after this handler has returned.
            shell.spawn([responder = invocation.responder] { responder.ok("later"); });
        } else if (invocation.command == "stream") {
            // The body's "onEvent" holds a string such as "__CHANNEL__:5"; the 5 becomes the
            // callback number in the scripts that carry the channel's events.
            const auto id =
                parse_channel_id(std::get<nlohmann::json>(invocation.body)["onEvent"]).value();
            // The channel is bound to the calling web view's label, so its scripts run in that web
            // view and its parked data is kept under that label.
            auto channel = bind_page_channel(
                id, invocation.webview.label,
                [shell, label = invocation.webview.label](std::string script) {
                    shell.evaluate_script(label, std::move(script));
                },
                *shell.state().get<ParkedChannelData>());
            channel.send_progress_json("small");
            // One byte over kMaxPushedJson, so the tests expect this event to be parked under a
            // data id instead of being pushed, with the page told the id to fetch.
            channel.send_progress_event(ParkedBody{std::string(kMaxPushedJson + 1, '1')});
            invocation.responder.ok(nullptr);
        } else if (invocation.command == "mark") {
            // Gives no answer, so the page's callback for this call never gets a script.
            shell.platform().loop().post([&marked] { marked(); });
        } else if (invocation.command == "quit") {
            shell.quit(0);
            invocation.responder.ok(nullptr);
        } else {
            // False tells the caller that this handler does not know the command.
            return false;
        }
        return true;
    });
    return *finish_plugin(std::move(builder));
}

// Grants the five probe commands to the application's own pages in windows labelled "main" or
// matching "meeting-*"; any other command, such as "nope", is refused with the ACL error that the
// tests expect.
std::shared_ptr<const void> context_granting_the_probe() {
    const auto main_window = parse_label_pattern("main").value();
    const auto meeting_windows = parse_label_pattern("meeting-*").value();
    quillmere::ResolvedAccess access;
    for (const char* command : {"echo", "later", "stream", "mark", "quit"}) {
        quillmere::insert_command_grants(
            access.allowed_commands, std::string("plugin:probe|") + command,
            {quillmere::CommandGrant{.origin = quillmere::OwnPages{},
                                     .window_labels = {main_window, meeting_windows}}});
    }
    auto context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    // Replaces the default rules with these grants alone.
    context->access_rules = quillmere::new_access_rules({}, std::move(access));
    return context;
}

class BridgeInShell : public ::testing::Test {
  protected:
    // Runs before each test body, so a test can still add windows to run.inputs before it calls
    // run_with.
    BridgeInShell() {
        run.inputs.context = context_granting_the_probe();
        run.add(probe_commands(marked));
    }

    // Every request claims callback 1, error 2 and the application's own origin; only the invoke
    // key varies, and it decides whether the shell answers at all.
    platform::SchemeRequest post(std::string_view encoded_command, std::string body,
                                 std::string key) {
        return platform::SchemeRequest{
            .method = "POST",
            .uri = "ipc://localhost/" + std::string(encoded_command),
            .headers = {{"Content-Type", "application/json"},
                        {"Origin", "velto://localhost"},
                        {"Velto-Callback", "1"},
                        {"Velto-Error", "2"},
                        {"Velto-Invoke-Key", std::move(key)}},
            .body = bytes_of(body),
        };
    }

    // The channel fetch of data id `id` from a page of `origin`.
    platform::SchemeRequest fetch(std::uint32_t id, std::string key, std::string origin) {
        // The fetch body is empty; the data id travels in the "Velto-Channel-Id" header, and the
        // Origin header is replaced so a test can pose as a page of another origin.
        auto request = post("plugin%3A__VELTO_CHANNEL__%7Cfetch", "", std::move(key));
        request.headers.set("Origin", std::move(origin));
        request.headers.append("Velto-Channel-Id", std::to_string(id));
        return request;
    }

    // Runs the shell, hands `traffic` the key once the main window is there, and returns the
    // main web view's record after the loop has ended.
    const platform::headless::WebViewRecord& run_with(
        std::function<void(ShellHandle, std::string_view key)> traffic) {
        // The traffic runs only once the main window exists, because the bridge key is read from
        // the shell at that point.
        probe.on_ready = [traffic](ShellHandle shell) { traffic(shell, shell.bridge_key()); };
        run.add(probe.plugin("ready"));
        // Each test ends the run with the probe's "quit" or by closing every window, and both are
        // expected to give exit code 0.
        EXPECT_EQ(run.run(), 0);
        // Index 0 is the main window's web view; tests that add a window read it at index 1.
        return *run.platform.webviews().at(0);
    }

    // Returns nullopt both when there is no exchange at this index and when the exchange has no
    // response; the second case is how an unanswered request looks.
    std::optional<std::string> answer_body(const platform::headless::WebViewRecord& record,
                                           std::size_t index) {
        if (index >= record.exchanges.size() || !record.exchanges[index].response) {
            return std::nullopt;
        }
        return text_of(record.exchanges[index].response->body);
    }

    // Empty until a test assigns it, and must be set before the "mark" command's posted task runs.
    std::function<void()> marked;
    ShellRun run;
    Probe probe;
};

TEST_F(BridgeInShell, EveryWebViewGetsThePageScriptsInOrder) {
    const auto& record = run_with([this](ShellHandle, std::string_view key) {
        run.platform.send_scheme_request(0, "ipc",
                                         post("plugin%3Aprobe%7Cquit", "", std::string(key)));
    });
    const auto& scripts = record.description.user_scripts;
    // Five fixed leading scripts plus four plug-in scripts at the end; anything between them is
    // not checked.
    ASSERT_GE(scripts.size(), 9u);
    EXPECT_EQ(scripts[0], script_source::page_bridge);
    EXPECT_EQ(scripts[1], script_source::bootstrap);
    // Only a prefix is checked because the embedded key differs on each run.
    EXPECT_THAT(scripts[2], HasSubstr("const invokeKey = \""));
    EXPECT_EQ(scripts[3], render_metadata_script("main", "main"));
    EXPECT_EQ(scripts[4], render_page_init_script());
    // The built-in plug-ins' scripts close the list in the order run adds them.
    const std::vector<std::string> tail(scripts.end() - 4, scripts.end());
    EXPECT_THAT(tail, ElementsAre(wrap_plugin_script(path_plugin_script()),
                                  wrap_plugin_script(event_plugin_script()),
                                  wrap_plugin_script(render_drag_region_script()),
                                  wrap_plugin_script(print_script())));
}

TEST_F(BridgeInShell, SchemeRequestsAreAnsweredOnTheirOwnRequest) {
    const auto& record = run_with([this](ShellHandle, std::string_view key) {
        const std::string good(key);
        run.platform.send_scheme_request(0, "ipc",
                                         post("plugin%3Aprobe%7Cecho", R"({"a":1})", good));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cecho", "{}", "wrong"));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cnope", "{}", "wrong"));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cnope", "{}", good));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Clater", "{}", good));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cquit", "", good));
    });
    // The record holds one exchange per request, including the unanswered ones; the "later" answer
    // at index 4 is not checked.
    ASSERT_EQ(record.exchanges.size(), 6u);
    EXPECT_EQ(answer_body(record, 0), R"({"a":1})");
    EXPECT_EQ(record.exchanges[0].response->headers.find("Velto-Response"), "ok");
    // A wrong key gets no answer at all, for a granted and an ungranted command alike.
    EXPECT_EQ(answer_body(record, 1), std::nullopt);
    EXPECT_EQ(answer_body(record, 2), std::nullopt);
    // The right key with an ungranted command gets an answer, carrying the ACL message and the
    // "error" response header.
    EXPECT_EQ(answer_body(record, 3), R"("Command plugin:probe|nope not allowed by ACL")");
    EXPECT_EQ(record.exchanges[3].response->headers.find("Velto-Response"), "error");
}

TEST_F(BridgeInShell, ScriptMessagesAreAnsweredByScript) {
    const auto& record = run_with([this](ShellHandle, std::string_view key) {
        const std::string message =
            R"({"cmd":"plugin:probe|echo","callback":7,"error":8,"payload":[1],)"
            R"("__VELTO_INVOKE_KEY__":")" +
            std::string(key) + R"("})";
        // The well-formed call answers with callback 7 and its payload.
        run.platform.send_script_message(
            0, {.text = message, .top_document_url = "velto://localhost/"});
        // A message without text and a malformed one ("{") together produce only one script, a
        // console.error, as the assertions below require.
        run.platform.send_script_message(
            0, {.text = std::nullopt, .top_document_url = "velto://localhost/"});
        run.platform.send_script_message(0,
                                         {.text = "{", .top_document_url = "velto://localhost/"});
        run.platform.send_scheme_request(0, "ipc",
                                         post("plugin%3Aprobe%7Cquit", "", std::string(key)));
    });
    ASSERT_EQ(record.evaluated_scripts.size(), 2u);
    EXPECT_EQ(record.evaluated_scripts[0], "window.__VELTO_INTERNALS__.runCallback(7, [1])");
    EXPECT_THAT(record.evaluated_scripts[1], HasSubstr("console.error(\""));
}

TEST_F(BridgeInShell, ChannelEventsArePushedOrParkedForTheFetchCommand) {
    const auto& record = run_with([this](ShellHandle, std::string_view key) {
        const std::string good(key);
        // In the expected scripts, the small event is pushed with index 0, the large one is
        // announced for a fetch of data id 0, and the end comes with index 2.
        run.platform.send_scheme_request(
            0, "ipc", post("plugin%3Aprobe%7Cstream", R"({"onEvent":"__CHANNEL__:5"})", good));
        auto fetch = post("plugin%3A__VELTO_CHANNEL__%7Cfetch", "null", good);
        fetch.headers.append("Velto-Channel-Id", "0");
        // The first fetch takes the parked data, so the second, identical fetch finds nothing and
        // gets "data not found".
        run.platform.send_scheme_request(0, "ipc", fetch);
        run.platform.send_scheme_request(0, "ipc", fetch);
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cquit", "", good));
    });
    EXPECT_THAT(
        record.evaluated_scripts,
        ElementsAre(R"(window.__VELTO_INTERNALS__.runCallback(5, { message: "small", index: 0 }))",
                    HasSubstr("'Velto-Channel-Id': '0'"),
                    "window.__VELTO_INTERNALS__.runCallback(5, { end: true, index: 2 })"));
    EXPECT_EQ(answer_body(record, 1), std::string(kMaxPushedJson + 1, '1'));
    EXPECT_EQ(answer_body(record, 2), R"("data not found")");
}

// Data ids count from 0 for the whole process, so a page of another origin in another window
// can name what was parked for "main": its fetch finds nothing, and the entry stays for "main".
TEST_F(BridgeInShell, ParkedDataIsTakenOnlyByTheWebViewThatParkedIt) {
    // The second window loads another origin, so its fetch of data id 0 names the entry parked for
    // "main" without owning it.
    run.inputs.windows.push_back(
        testing::window_settings("meeting-1", "https://elsewhere.test/", "Elsewhere"));
    run_with([this](ShellHandle, std::string_view key) {
        const std::string good(key);
        run.platform.send_scheme_request(
            0, "ipc", post("plugin%3Aprobe%7Cstream", R"({"onEvent":"__CHANNEL__:5"})", good));
        // The first fetch comes from web view 1, so it is that web view's exchange 0.
        run.platform.send_scheme_request(1, "ipc", fetch(0, good, "https://elsewhere.test"));
        run.platform.send_scheme_request(0, "ipc", fetch(0, good, "velto://localhost"));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cquit", "", good));
    });
    EXPECT_EQ(answer_body(*run.platform.webviews().at(1), 0), R"("data not found")");
    // Exchange 1 of the main web view, since exchange 0 is the "stream" call itself.
    EXPECT_EQ(answer_body(*run.platform.webviews().at(0), 1), std::string(kMaxPushedJson + 1, '1'));
}

TEST_F(BridgeInShell, DroppingAWebViewsParkedDataLeavesTheOthers) {
    run.inputs.windows.push_back(
        testing::window_settings("meeting-1", "https://app.quillmere.com/m", "Meeting"));
    std::size_t dropped = 0;
    run_with([&](ShellHandle shell, std::string_view key) {
        const std::string good(key);
        auto& parked = *shell.state().get<ParkedChannelData>();
        // Ids are handed out in order 0, 1, 2, so "main" owns 0 and 2 and "meeting-1" owns 1.
        parked.park("main", ParkedBody{std::string("\"main 0\"")});
        parked.park("meeting-1", ParkedBody{std::vector<std::uint8_t>{1}});
        parked.park("main", ParkedBody{std::string("\"main 2\"")});
        // Drops both "main" entries, hence the expected count of 2, before any fetch is sent.
        dropped = parked.drop_webview("main");
        run.platform.send_scheme_request(0, "ipc", fetch(0, good, "velto://localhost"));
        run.platform.send_scheme_request(0, "ipc", fetch(2, good, "velto://localhost"));
        run.platform.send_scheme_request(1, "ipc", fetch(1, good, "velto://localhost"));
        run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cquit", "", good));
    });
    EXPECT_EQ(dropped, 2u);
    EXPECT_EQ(answer_body(*run.platform.webviews().at(0), 0), R"("data not found")");
    EXPECT_EQ(answer_body(*run.platform.webviews().at(0), 1), R"("data not found")");
    // Only the "meeting-1" entry survives, and its body is the single byte 0x01.
    EXPECT_EQ(answer_body(*run.platform.webviews().at(1), 0), "\x01");
}

// A closed window's web view can fetch nothing any more: what was parked for it goes with it.
TEST_F(BridgeInShell, AClosedWebViewsParkedDataGoesWithIt) {
    run.inputs.windows.push_back(
        testing::window_settings("meeting-1", "https://app.quillmere.com/m", "Meeting"));
    // Held outside the run so the store can still be inspected after the loop has ended.
    std::shared_ptr<ParkedChannelData> parked;
    std::uint32_t id = 0;
    run_with([&](ShellHandle shell, std::string_view) {
        parked = shell.state().get<ParkedChannelData>();
        id = parked->park("meeting-1", ParkedBody{std::string("1")});
        run.platform.click_close(run.window_id("Meeting"));
        // Closing both windows ends the run without "quit".
        run.platform.click_close(run.window_id("Quillmere"));
    });
    ASSERT_TRUE(parked);
    EXPECT_FALSE(parked->take(id, "meeting-1")) << "a closed web view's channel data was kept";
}

// A turn's answers by script: one script per document, in answer order, sent before anything
// posted after them; an answer whose document has been replaced meanwhile is dropped.
TEST_F(BridgeInShell, AnswersOfOneTurnReachEachDocumentAsOneScriptInOrder) {
    run.inputs.windows.push_back(
        testing::window_settings("meeting-1", "https://app.quillmere.com/m", "Meeting"));
    std::vector<std::string> first_turn_main;
    std::vector<std::string> first_turn_meeting;
    // Counts the main page's scripts after the first turn, so only the second turn's scripts are
    // compared below.
    std::size_t scripts_before_second_turn = 0;
    const auto call = [](std::string_view key, std::string_view command, int callback,
                         std::string_view payload) {
        return platform::ScriptMessage{
            .text = R"({"cmd":"plugin:probe|)" + std::string(command) + R"(","callback":)" +
                    std::to_string(callback) + R"(,"error":0,"payload":)" + std::string(payload) +
                    R"(,"__VELTO_INVOKE_KEY__":")" + std::string(key) + R"("})",
            .top_document_url = "velto://localhost/"};
    };
    run_with([&](ShellHandle, std::string_view key) {
        const std::string good(key);
        run.platform.send_script_message(0, call(good, "echo", 1, R"("a")"));
        run.platform.send_script_message(1, call(good, "echo", 2, R"("b")"));
        run.platform.send_script_message(0, call(good, "echo", 3, R"("c")"));
        // Posts a look at both pages: it runs after this turn's answers should have gone.
        marked = [&, good] {
            first_turn_main = run.platform.webviews().at(0)->evaluated_scripts;
            first_turn_meeting = run.platform.webviews().at(1)->evaluated_scripts;
            scripts_before_second_turn = first_turn_main.size();
            // Second turn: an answer held for the page that a navigation then replaces.
            run.platform.send_script_message(0, call(good, "echo", 11, R"("old")"));
            // Replaces the main document after callback 11 was sent, so that answer is dropped and
            // only 13 arrives.
            run.platform.navigate(0, "https://app.quillmere.com/next");
            run.platform.send_script_message(0, call(good, "echo", 13, R"("new")"));
            run.platform.send_scheme_request(0, "ipc", post("plugin%3Aprobe%7Cquit", "", good));
        };
        // "mark" gives no answer, so callback 5 never shows up in the scripts.
        run.platform.send_script_message(0, call(good, "mark", 5, "null"));
    });
    EXPECT_THAT(first_turn_main,
                ElementsAre("try{window.__VELTO_INTERNALS__.runCallback(1, \"a\")\n}catch(_){}\n"
                            "try{window.__VELTO_INTERNALS__.runCallback(3, \"c\")\n}catch(_){}\n"));
    EXPECT_THAT(first_turn_meeting,
                ElementsAre("window.__VELTO_INTERNALS__.runCallback(2, \"b\")"));
    const auto& main_scripts = run.platform.webviews().at(0)->evaluated_scripts;
    const std::vector<std::string> second_turn(main_scripts.begin() + scripts_before_second_turn,
                                               main_scripts.end());
    EXPECT_THAT(second_turn, ElementsAre("window.__VELTO_INTERNALS__.runCallback(13, \"new\")"));
}

}  // namespace
}  // namespace velto
