// One measured run in the real web view, written to a results file as JSON.
//   bridge_bench_app invoke <scheme|fallback> <results-file>: the shell with its bridge; the
//       page calls "plugin:bench|ping", answered at once on the main thread.
//   bridge_bench_app floor <scheme|fallback> <results-file>: the engine's floor on the same
//       platform layer: a bare "ipc" scheme handler answering each fetch at once, or a bare
//       script message answered by one script evaluation.
//   bridge_bench_app contract fallback <results-file>: that floor with the bridge's message and
//       answer-script forms.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "context/application_context.hpp"
#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/run.hpp"
#include "test_shell.hpp"

namespace {

using velto::platform::SchemeRequest;
using velto::platform::SchemeResponder;
using velto::platform::SchemeResponse;

// Both the shell and the bare floor serve bench pages from BRIDGE_BENCH_PAGES_DIR by request path.
SchemeResponse page_file(const SchemeRequest& request) {
    return velto::e2e::page_file(BRIDGE_BENCH_PAGES_DIR, velto::e2e::request_path(request));
}

std::string page_address(const std::string& road, const std::string& kind) {
    return "velto://localhost/" + road + ".html?kind=" + kind;
}

// "ping" answers null at once. "report" writes the JSON body to the results file, answers, and
// quits the shell with 0. Any other command returns false.
velto::PluginInstance bench_plugin(std::string results_file) {
    auto builder = velto::new_plugin_builder("bench");
    builder.command_handler([results_file](velto::Invocation& invocation) {
        if (invocation.command == "ping") {
            invocation.responder.ok(nullptr);
            return true;
        }
        if (invocation.command == "report") {
            std::ofstream(results_file) << std::get<nlohmann::json>(invocation.body).dump();
            invocation.responder.ok(nullptr);
            invocation.shell.quit(0);
            return true;
        }
        return false;
    });
    return *velto::finish_plugin(std::move(builder));
}

// Only the bench's two commands are granted, each to the program's own pages in a window labelled
// "main".
quillmere::AccessRules bench_access_rules() {
    const auto main_window = velto::parse_label_pattern("main").value();
    quillmere::ResolvedAccess access;
    for (const char* command : {"plugin:bench|ping", "plugin:bench|report"}) {
        quillmere::insert_command_grants(access.allowed_commands, command,
                                         {quillmere::CommandGrant{.origin = quillmere::OwnPages{},
                                                                  .window_labels = {main_window}}});
    }
    return quillmere::new_access_rules({}, std::move(access));
}

int run_invoke(velto::platform::Platform& platform, const std::string& road,
               const std::string& results_file) {
    auto inputs = velto::e2e::test_shell_inputs(page_address(road, "invoke"), "bridge bench",
                                                page_file, bench_access_rules());
    auto builder = velto::add_plugin(velto::new_shell_builder(), bench_plugin(results_file));
    const auto status = velto::run_shell(std::move(builder), std::move(inputs), platform);
    // This gives the shell's exit status, or 101 when run_shell returns none.
    return status ? *status : 101;
}

// The permissive CORS headers let the page, served on the velto scheme, read an answer fetched
// from the ipc scheme.
SchemeResponse floor_answer(std::string body) {
    SchemeResponse response{200, {}, velto::e2e::bytes_of(body)};
    response.headers.append("Content-Type", "application/json");
    response.headers.append("Access-Control-Allow-Origin", "*");
    response.headers.append("Access-Control-Allow-Headers", "*");
    return response;
}

// The answer script of the floor, or the bridge's own form for the "contract" floor.
std::string floor_script(bool contract, const nlohmann::json& message) {
    // dump() renders the field as a JSON literal, so a string id or callback reaches the script
    // quoted.
    if (contract) {
        return "window.__VELTO_INTERNALS__.runCallback(" + message["callback"].dump() + ", null)";
    }
    return "window.__floorAnswer(" + message["id"].dump() + ")";
}

// No shell runs here. The window and view are made when the loop reports LoopReady, and other
// events are ignored. `finish` writes the results and quits the loop, whose status becomes the
// return value.
int run_floor(velto::platform::Platform& platform, const std::string& kind, const std::string& road,
              const std::string& results_file) {
    const bool contract = kind == "contract";
    std::unique_ptr<velto::platform::Window> window;
    std::unique_ptr<velto::platform::WebView> view;
    auto finish = [&platform, results_file](std::string results) {
        std::ofstream(results_file) << results;
        platform.loop().quit(0);
    };
    return platform.loop().run([&](const velto::platform::PlatformEvent& event) {
        if (!std::holds_alternative<velto::platform::LoopReady>(event)) {
            return;
        }
        velto::platform::WindowDescription frame;
        frame.title = "bridge bench";
        window = platform.create_window(frame);
        velto::platform::WebViewDescription description;
        description.url = page_address(road, kind);
        description.schemes["velto"] = [](SchemeRequest request, SchemeResponder responder) {
            responder.respond(page_file(request));
        };
        // A request ending in "/report" carries the results, and its body ends the run. Every
        // request, that one included, is answered with "null".
        description.schemes["ipc"] = [finish](SchemeRequest request, SchemeResponder responder) {
            if (request.uri.ends_with("/report")) {
                const auto body =
                    request.body.read().value_or(velto::platform::SchemeBody::Bytes{});
                finish(std::string(body.begin(), body.end()));
            }
            responder.respond(floor_answer("null"));
        };
        // The view is captured by reference because it is only set once create_webview returns.
        // Text that does not parse gives a discarded value rather than an exception.
        description.on_script_message = [finish, contract,
                                         &view](velto::platform::ScriptMessage message) {
            const auto parsed = nlohmann::json::parse(message.text.value_or(""), nullptr, false);
            if (parsed.contains("report")) {
                finish(parsed["report"].dump());
                return;
            }
            view->evaluate_script(floor_script(contract, parsed));
        };
        view = platform.create_webview(*window, std::move(description));
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Any first argument other than "invoke" goes to run_floor, where only "contract" changes the
    // answers.
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <invoke|floor|contract> <scheme|fallback> <results-file>\n",
                     argv[0]);
        return 2;
    }
    try {
        const std::string kind = argv[1];
        velto::platform::gtk::DesktopPlatform platform({.application_id = "com.quillmere.org"});
        const int status = kind == "invoke" ? run_invoke(platform, argv[2], argv[3])
                                            : run_floor(platform, kind, argv[2], argv[3]);
        // _Exit skips stdio flushing and destructors, so output is flushed first. The results file
        // is already closed because its stream was a temporary.
        std::fflush(nullptr);
        std::_Exit(status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
