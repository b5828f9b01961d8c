// The client with its main window on a page of the test's https server, as it is on the
// service: the built-in context and grants, built for a development site at the server's
// address, and the server's certificate accepted for that host alone.
// Usage: remote_e2e_app <https-address> <certificate.pem> [<load-log>]
// With a load log, every document that commits in a web view and every load that finishes
// (a failed one too) is appended to it, one a line: "committed <address>", "finished <address>".
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "context/access/build_access_rules.hpp"
#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "quillmere/build_settings.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/loop/shell_inputs_from_context.hpp"
#include "shell/run.hpp"
#include "support/url.hpp"
#include "test_shell.hpp"

namespace {

std::string read_text(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

velto::ShellBuilder builder_with_load_log(const char* log) {
    auto builder = velto::new_shell_builder();
    if (log == nullptr) {
        return builder;
    }
    auto plugin = velto::new_plugin_builder("load-log");
    plugin.on_page_load(
        [path = std::string(log)](velto::ShellHandle, const velto::PageLoadHookArgs& load) {
            using Stage = velto::platform::PageLoadEvent::Stage;
            static constexpr std::pair<Stage, const char*> kLogged[] = {
                {Stage::committed, "committed "}, {Stage::finished, "finished "}};
            for (const auto& [stage, name] : kLogged) {
                if (load.event.stage == stage) {
                    std::ofstream(path, std::ios::app) << name << load.event.url << std::endl;
                }
            }
        });
    return velto::add_plugin(std::move(builder), *velto::finish_plugin(std::move(plugin)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s <https-address> <certificate.pem> [<load-log>]\n", argv[0]);
        return 2;
    }
    try {
        const auto address = velto::parse_web_address(argv[1]);
        if (!address || !address->host) {
            std::fprintf(stderr, "not an address: %s\n", argv[1]);
            return 2;
        }
        const std::string host = *address->host;
        auto context = quillmere::build_application_context();
        context.configuration.app.windows.front().url = quillmere::read_window_url(argv[1]);
        // What a build with this host as its development site would carry.
        context.access_rules = quillmere::build_access_rules(
            {.domain = quillmere::build::kServiceDomain, .development_host = host});
        velto::platform::gtk::DesktopPlatform platform(
            {.application_id = context.configuration.identifier,
             .allowed_certificates = {{.host = host, .pem = read_text(argv[2])}}});
        velto::e2e::exit_with(velto::run_shell(builder_with_load_log(argc == 4 ? argv[3] : nullptr),
                                               velto::shell_inputs_from(std::move(context)),
                                               platform));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fatal: %s\n", error.what());
        return 101;
    }
}
