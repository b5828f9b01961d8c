// Opens the main window on one of the bridge's test pages, served from the program's own
// scheme, and prints what the page reports to standard output as one JSON line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bridge_probe_plugin.hpp"
#include "context/window_url.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "shell/run.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "shell/shell_builder.hpp"

namespace {

using velto::platform::SchemeRequest;
using velto::platform::SchemeResponse;

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

SchemeResponse page_file(const SchemeRequest& request) {
    const std::string path = velto::parse_web_address(request.uri).value().path;
    if (path == "/core.js") {
        return {200, {{"Content-Type", "text/javascript"}}, bytes_of(velto::render_core_script())};
    }
    std::ifstream file(std::string(BRIDGE_PAGES_DIR) + path, std::ios::binary);
    if (path.find("..") != std::string::npos || !file) {
        return {404, {}, {}};
    }
    std::ostringstream content;
    content << file.rdbuf();
    const bool html = path.ends_with(".html");
    return {200, {{"Content-Type", html ? "text/html" : "text/javascript"}}, bytes_of(content.str())};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <page.html>\n", argv[0]);
        return 2;
    }
    velto::platform::gtk::GtkPlatform platform;
    auto builder = velto::new_shell_builder();
    builder = velto::add_plugin(std::move(builder),
                                velto::testing::bridge_probe_plugin([](const nlohmann::json& results) {
                                    std::cout << results.dump() << std::endl;
                                }));
    quillmere::WindowSettings window;
    window.label = "main";
    window.url = quillmere::read_window_url(std::string("velto://localhost/") + argv[1]);
    window.title = "bridge";
    velto::ShellInputs inputs;
    inputs.product_name = "Quillmere";
    inputs.version = "3.1.54";
    inputs.windows.push_back(std::move(window));
    inputs.own_pages = [](std::string_view, const SchemeRequest& request) {
        return page_file(request);
    };
    const auto status = velto::run_shell(std::move(builder), std::move(inputs), platform);
    return status ? *status : 101;
}
