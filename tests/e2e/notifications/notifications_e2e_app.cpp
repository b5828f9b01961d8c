// The client as the notification tests run it: the program's own builder with its four
// plug-ins, the built-in context and grants, the main window on a test page of the program's
// own scheme and, when asked, a window "side" beside it; a test plug-in "e2e" whose "report"
// command writes what a page saw to <results-dir>/<phase>.json.
// Usage: notifications_e2e_app <results-dir> <main-page> [--side]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "entry/program.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "report_plugin.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "test_shell.hpp"

namespace {

quillmere::ApplicationContext test_context(std::string_view main_page, bool side) {
    auto context = quillmere::build_application_context();
    auto& windows = context.configuration.app.windows;
    windows.front().url = quillmere::read_window_url("velto://localhost/" + std::string(main_page));
    if (side) {
        auto other = windows.front();
        other.label = "side";
        other.title = "Side";
        other.url = quillmere::read_window_url("velto://localhost/side.html");
        windows.push_back(std::move(other));
    }
    context.access_rules = velto::e2e::rules_with_report("*");
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <results-dir> <main-page> [--side]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    const bool side = argc > 3 && std::string_view(argv[3]) == "--side";
    try {
        auto builder = quillmere::assemble_shell_builder();
        builder = velto::add_plugin(std::move(builder), velto::e2e::report_plugin(results));
        auto context = test_context(argv[2], side);
        velto::platform::gtk::DesktopPlatform platform(
            {.application_id = context.configuration.identifier});
        auto inputs = velto::shell_inputs_from(std::move(context));
        inputs.own_pages = [](std::string_view, const velto::platform::SchemeRequest& request) {
            return velto::e2e::page_file(NOTIFICATION_PAGES_DIR, velto::e2e::request_path(request));
        };
        velto::e2e::exit_with(velto::run_shell(std::move(builder), std::move(inputs), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
