// The client as the link tests run it: the built-in grants, the process launcher and the
// opener as main registers them, each with its calls written to <results-dir>/calls.log, the
// desktop's own launcher, and the report plug-in "e2e". The main window shows links.html, or
// the page named, which may also call "open_path" and "reveal_item_in_dir" (with no scope).
// Usage: links_e2e_app <results-dir> [<page>]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "plugins/launcher/launcher_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "report_plugin.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "test_shell.hpp"

namespace {

using velto::platform::SchemeRequest;

// One line per call the plug-in's handler is given: "shell|open {"path":...}".
velto::PluginInstance logging_calls(velto::PluginInstance plugin, std::filesystem::path log) {
    plugin.command_handler = [handler = plugin.command_handler, log = std::move(log),
                              name = plugin.name](velto::Invocation& invocation) {
        const auto* body = std::get_if<nlohmann::json>(&invocation.body);
        std::ofstream(log, std::ios::app)
            << name << "|" << invocation.command << " " << (body ? body->dump() : "bytes") << "\n";
        return handler(invocation);
    };
    return plugin;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <results-dir> [<page>]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    const std::string page = argc == 3 ? argv[2] : "links.html";
    const auto log = results / "calls.log";
    auto builder = velto::new_shell_builder();
    try {
        auto context = quillmere::build_application_context();
        context.configuration.app.windows.front().url =
            quillmere::read_window_url("velto://localhost/" + page);
        context.access_rules =
            page == "links.html"
                ? velto::e2e::rules_with_report()
                : velto::e2e::rules_with_report(
                      "main", {"plugin:opener|open_path", "plugin:opener|reveal_item_in_dir"});
        auto inputs = velto::shell_inputs_from(std::move(context));
        inputs.own_pages = [](std::string_view, const SchemeRequest& request) {
            return velto::e2e::page_file(LINKS_PAGES_DIR, velto::e2e::request_path(request));
        };
        velto::platform::gtk::DesktopPlatform platform({.application_id = "com.quillmere.org"});
        builder = velto::add_plugin(std::move(builder),
                                    logging_calls(velto::init_process_launcher(), log));
        builder = velto::add_plugin(std::move(builder),
                                    logging_calls(velto::build_opener_plugin(true), log));
        builder = velto::add_plugin(std::move(builder), velto::e2e::report_plugin(results));
        velto::e2e::exit_with(velto::run_shell(std::move(builder), std::move(inputs), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
