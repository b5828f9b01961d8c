// The client as the end-to-end tests run it: the program's own steps on the GTK backend, with
// the main window pointed at a page of the test's own. Usage:
//   quillmere_e2e_app <main-url> [--second-window <url>]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "context/build_application_context.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "entry/run_on_desktop.hpp"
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

// The built-in context, with the main window on the test's page and, when asked, a second
// declared window beside it.
quillmere::ApplicationContext context_for(int argc, char** argv) {
    auto context = quillmere::build_application_context();
    auto& windows = context.configuration.app.windows;
    windows.front().url = window_url(argv[1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--second-window") {
            auto second = windows.front();
            second.label = "meeting-e2e";
            second.title = "Meeting";
            second.width = 800;
            second.height = 600;
            second.url = window_url(argv[i + 1]);
            windows.push_back(std::move(second));
        }
    }
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <main-url> [--second-window <url>]\n", argv[0]);
        return 2;
    }
    return quillmere::start_program([argc, argv] {
        quillmere::program_main([argc, argv] { return context_for(argc, argv); },
                                quillmere::run_on_desktop);
    });
}
