// One measured run in the real client, written to a results file as JSON: the program's own
// plug-ins (the notification plug-in on the desktop's notification service among them), and
// a page that times "plugin:window|title" calls, with no notification or right after a burst.
// Usage: notification_bench_app <burst-size> <results-file>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "entry/program.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "report_plugin.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "test_shell.hpp"

namespace {

// "report" writes the page's figures and ends the run.
velto::PluginInstance bench_plugin(std::string results_file) {
    auto builder = velto::new_plugin_builder("bench");
    builder.command_handler([results_file](velto::Invocation& invocation) {
        if (invocation.command != "report") {
            return false;
        }
        std::ofstream(results_file) << std::get<nlohmann::json>(invocation.body).dump();
        invocation.responder.ok(nullptr);
        invocation.shell.quit(0);
        return true;
    });
    return *velto::finish_plugin(std::move(builder));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <burst-size> <results-file>\n", argv[0]);
        return 2;
    }
    try {
        auto context = quillmere::build_application_context();
        context.configuration.app.windows.front().url = quillmere::read_window_url(
            "velto://localhost/answers.html?burst=" + std::to_string(std::stoul(argv[1])));
        context.access_rules = velto::e2e::rules_with_report("main", {"plugin:bench|report"});
        auto builder =
            velto::add_plugin(quillmere::assemble_shell_builder(), bench_plugin(argv[2]));
        auto inputs = velto::shell_inputs_from(std::move(context));
        inputs.own_pages = [](std::string_view, const velto::platform::SchemeRequest& request) {
            return velto::e2e::page_file(NOTIFICATION_BENCH_PAGES_DIR,
                                         velto::e2e::request_path(request));
        };
        velto::platform::gtk::DesktopPlatform platform({.application_id = "com.quillmere.org"});
        velto::e2e::exit_with(velto::run_shell(std::move(builder), std::move(inputs), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
