// The client with the load probe: two windows, "main" and "second", each on the same test
// page of the program's own scheme, which makes its calls all at once and reports.
// Usage: bridge_load_e2e_app <page.html> <calls-per-window> <results-file>
#include <cstdio>
#include <exception>
#include <string>

#include "context/window_url.hpp"
#include "load_probe_plugin.hpp"
#include "page_files.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/run.hpp"
#include "test_files.hpp"
#include "test_shell.hpp"

namespace {

// Both labels get the grant, and the plug-in waits for one report from each of them.
constexpr const char* kWindows[] = {"main", "second"};

// One grant, limited to the program's own pages, covers both windows for "call" and "report".
quillmere::AccessRules load_access_rules() {
    quillmere::CommandGrant grant{.origin = quillmere::OwnPages{}};
    for (const char* window : kWindows) {
        grant.window_labels.push_back(velto::parse_label_pattern(window).value());
    }
    quillmere::ResolvedAccess access;
    for (const char* command : {"plugin:e2e|call", "plugin:e2e|report"}) {
        quillmere::insert_command_grants(access.allowed_commands, command, {grant});
    }
    return quillmere::new_access_rules({}, std::move(access));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <page.html> <calls-per-window> <results-file>\n", argv[0]);
        return 2;
    }
    try {
        const std::string results_file = argv[3];
        // The per-window call count travels as a query, for example "load.html?calls=5000".
        const std::string address =
            std::string("velto://localhost/") + argv[1] + "?calls=" + argv[2];
        velto::platform::gtk::DesktopPlatform platform({.application_id = "com.quillmere.org"});
        // The plug-in gets the set of window labels, which tells it how many reports to wait for,
        // and it writes the combined results to the file as JSON.
        auto builder = velto::add_plugin(
            velto::new_shell_builder(),
            velto::testing::load_probe_plugin({std::begin(kWindows), std::end(kWindows)},
                                              [results_file](const nlohmann::json& results) {
                                                  velto::e2e::write_whole_file(results_file,
                                                                               results.dump());
                                              }));
        auto inputs = velto::e2e::test_shell_inputs(
            address, "load",
            [](const velto::platform::SchemeRequest& request) {
                return velto::e2e::page_file(BRIDGE_PAGES_DIR, velto::e2e::request_path(request));
            },
            load_access_rules());
        // The copy keeps every setting of the first window, including its address, so both windows
        // load the same page and only the label differs.
        quillmere::WindowSettings second = inputs.windows.front();
        second.label = kWindows[1];
        inputs.windows.push_back(std::move(second));
        velto::e2e::exit_with(velto::run_shell(std::move(builder), std::move(inputs), platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        // Exit status 101 keeps a fatal error apart from the usage error, which returns 2.
        return 101;
    }
}
