// The client with the bridge's test plug-in "e2e": opens the main window on one of the test
// pages, served from the program's own scheme, and writes what the page reports to a file.
// Usage: bridge_e2e_app <page.html> <results-file>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "bridge_probe_plugin.hpp"
#include "context/application_context.hpp"
#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/run.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "test_files.hpp"
#include "test_shell.hpp"

namespace {

using velto::platform::SchemeRequest;
using velto::platform::SchemeResponse;

// The pages from the source tree, and the bare CoreScript for the early-call check.
SchemeResponse page_file(const SchemeRequest& request) {
    const std::string path = velto::e2e::request_path(request);
    if (path == "/core.js") {
        return {200,
                {{"Content-Type", "text/javascript"}},
                velto::e2e::bytes_of(velto::render_core_script())};
    }
    return velto::e2e::page_file(BRIDGE_PAGES_DIR, path);
}

// Grants for the probe's commands, and for a command and a plug-in that do not exist, so that
// the page meets the dispatcher's answers rather than the access check's.
quillmere::AccessRules probe_access_rules() {
    const auto main_window = velto::parse_label_pattern("main").value();
    quillmere::ResolvedAccess access;
    for (const char* command : {"echo", "fail", "echo_later", "big", "header", "stream", "finish",
                                "nope", "touch", "touches", "rss"}) {
        quillmere::insert_command_grants(access.allowed_commands,
                                         std::string("plugin:e2e|") + command,
                                         {quillmere::CommandGrant{.origin = quillmere::OwnPages{},
                                                                  .window_labels = {main_window}}});
    }
    quillmere::insert_command_grants(
        access.allowed_commands, "plugin:webview|create_webview_window",
        {quillmere::CommandGrant{.origin = quillmere::OwnPages{}, .window_labels = {main_window}}});
    quillmere::insert_command_grants(
        access.allowed_commands, "plugin:nope|x",
        {quillmere::CommandGrant{.origin = quillmere::OwnPages{}, .window_labels = {main_window}}});
    return quillmere::new_access_rules({}, std::move(access));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <page.html> <results-file>\n", argv[0]);
        return 2;
    }
    try {
        const std::string results_file = argv[2];
        velto::platform::gtk::DesktopPlatform platform({.application_id = "com.quillmere.org"});
        auto builder = velto::add_plugin(
            velto::new_shell_builder(),
            velto::testing::bridge_probe_plugin([results_file](const nlohmann::json& results) {
                velto::e2e::write_whole_file(results_file, results.dump());
            }));
        velto::e2e::exit_with(velto::run_shell(
            std::move(builder),
            velto::e2e::test_shell_inputs(std::string("velto://localhost/") + argv[1], "bridge",
                                          page_file, probe_access_rules()),
            platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
