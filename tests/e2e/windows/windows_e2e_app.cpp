// The client as the window tests run it: the built-in context and grants, the main window on
// a test page of the program's own scheme, and a test plug-in "e2e" whose "report" command
// writes what the page saw to <results-dir>/<phase>.json.
// Usage: windows_e2e_app <results-dir>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "report_plugin.hpp"
#include "shell/run.hpp"
#include "shell/shell_builder.hpp"
#include "shell/shell_inputs_from_context.hpp"
#include "support/url.hpp"

namespace {

using velto::platform::SchemeRequest;
using velto::platform::SchemeResponse;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The test pages; every meeting room is the meeting page.
SchemeResponse page_file(const SchemeRequest& request) {
    const auto address = velto::parse_web_address(request.uri);
    std::string path = address ? address->path : "";
    if (path.starts_with("/meetingroom/")) {
        path = "/meeting.html";
    }
    std::ifstream file(std::string(WINDOWS_PAGES_DIR) + path, std::ios::binary);
    if (path.find("..") != std::string::npos || !file) {
        return {404, {}, {}};
    }
    std::ostringstream content;
    content << file.rdbuf();
    const char* type = path.ends_with(".html") ? "text/html" : "text/javascript";
    return {200, {{"Content-Type", type}}, bytes_of(content.str())};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <results-dir>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    auto builder = velto::new_shell_builder();
    if (!builder.bridge.builtin_plugin_script("window")) {
        // The shell still runs its stand-in bridge: pages cannot reach any command.
        std::ofstream(results / "skipped.json") << "\"the page bridge is not wired in\"";
        return 0;
    }
    try {
        auto context = quillmere::build_application_context();
        context.configuration.app.windows.front().url =
            quillmere::read_window_url("velto://localhost/main.html");
        context.access_rules = velto::e2e::rules_with_report();
        auto inputs = velto::shell_inputs_from(std::move(context));
        inputs.own_pages = [](std::string_view, const SchemeRequest& request) {
            return page_file(request);
        };
        velto::platform::gtk::GtkPlatform platform({.application_id = "com.quillmere.org"});
        builder = velto::add_plugin(std::move(builder), velto::e2e::report_plugin(results));
        const auto status = velto::run_shell(std::move(builder), std::move(inputs), platform);
        if (!status) {
            std::fprintf(stderr, "running the application failed: %s\n",
                         status.error().message.c_str());
            return 101;
        }
        std::fflush(nullptr);
        std::_Exit(*status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
