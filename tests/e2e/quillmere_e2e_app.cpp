// The client as the end-to-end tests run it: the real shell on the GTK backend, with the
// main window pointed at a page of the test's own. Usage:
//   quillmere_e2e_app <main-url> [--second-window <url>]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/gtk/gtk_platform.hpp"
#include "shell/run.hpp"
#include "shell/shell_builder.hpp"
#include "support/url.hpp"

namespace {

// An absolute http(s) address is external, another absolute one a custom-scheme address.
quillmere::WindowUrl window_url(std::string_view text) {
    auto parsed = velto::parse_web_address(text);
    if (!parsed) {
        return quillmere::AppPath{std::string(text)};
    }
    if (parsed->scheme == "http" || parsed->scheme == "https") {
        return quillmere::ExternalUrl{std::move(*parsed)};
    }
    return quillmere::CustomProtocolUrl{std::move(*parsed)};
}

quillmere::WindowSettings window(std::string label, std::string_view url, std::string title,
                                 double width, double height) {
    quillmere::WindowSettings settings;
    settings.label = std::move(label);
    settings.url = window_url(url);
    settings.title = std::move(title);
    settings.width = width;
    settings.height = height;
    return settings;
}

velto::ShellInputs inputs_for(int argc, char** argv) {
    velto::ShellInputs inputs;
    inputs.product_name = "Quillmere";
    inputs.version = "3.1.54";
    inputs.windows.push_back(window("main", argv[1], "Quillmere", 1600, 900));
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--second-window") {
            inputs.windows.push_back(window("meeting-e2e", argv[i + 1], "Meeting", 800, 600));
        }
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <main-url> [--second-window <url>]\n", argv[0]);
        return 2;
    }
    try {
        velto::platform::gtk::GtkPlatform platform({.application_id = "com.quillmere.org"});
        const auto status =
            velto::run_shell(velto::new_shell_builder(), inputs_for(argc, argv), platform);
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
