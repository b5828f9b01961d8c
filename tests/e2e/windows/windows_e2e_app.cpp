// The client as the window tests run it: the built-in context and grants, the main window on
// a test page of the program's own scheme, and a test plug-in "e2e" whose "report" command
// writes what the page saw to <results-dir>/<phase>.json. The main window shows <page>, by
// default main.html.
// Usage: windows_e2e_app <results-dir> [page]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "report_plugin.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "support/url.hpp"
#include "test_shell.hpp"

namespace {

using velto::platform::SchemeRequest;
using velto::platform::SchemeResponse;

// The test pages; every meeting room is the meeting page.
SchemeResponse page_file(const SchemeRequest& request) {
    std::string path = velto::e2e::request_path(request);
    if (path.starts_with("/meetingroom/")) {
        path = "/meeting.html";
    }
    return velto::e2e::page_file(WINDOWS_PAGES_DIR, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <results-dir> [page]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    const std::string page = argc == 3 ? argv[2] : "main.html";
    auto builder = velto::new_shell_builder();
    try {
        auto context = quillmere::build_application_context();
        context.configuration.app.windows.front().url =
            quillmere::read_window_url("velto://localhost/" + page);
        context.access_rules = velto::e2e::rules_with_report();
        velto::platform::gtk::DesktopPlatform platform(
            {.application_id = context.configuration.identifier});
        auto inputs = velto::shell_inputs_from(std::move(context));
        inputs.own_pages = [](std::string_view, const SchemeRequest& request) {
            return page_file(request);
        };
        builder = velto::add_plugin(std::move(builder), velto::e2e::report_plugin(results));
        velto::e2e::exit_with(velto::run_shell(std::move(builder), std::move(inputs), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
