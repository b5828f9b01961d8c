// The client as the asset test runs it: the built-in context and web client, the main window
// on the program's own entry page, and the report plug-in with a probe script that tells the
// test what the page and its resources looked like.
// Usage: assets_e2e_app <results-dir>
#include <cstdio>
#include <filesystem>

#include "context/build_application_context.hpp"
#include "context/window_url.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "entry/run_on_desktop.hpp"
#include "report_plugin.hpp"

namespace {

constexpr const char* kProbeScript = R"js(
if (location.href === 'velto://localhost/') {
  window.addEventListener('load', async () => {
    const paths = ['/', '/assets/index-3f9a1c2b.js', '/assets/index-7d2e4a91.css',
      '/images/logo.svg', '/images/pixel.png', '/images/pixel.webp', '/images/empty%20state.svg',
      '/sounds/notification.mp3', '/privacy', '/some/route/of/the/app']
    const resources = {}
    for (const path of paths) {
      const response = await fetch(path)
      const text = await response.text()
      resources[path] = { status: response.status, type: response.headers.get('content-type'),
        entryPage: text.includes('id="status"') }
    }
    const logo = document.querySelector('img')
    window.__VELTO_INTERNALS__.invoke('plugin:e2e|report', { phase: 'assets', results: {
      heading: document.querySelector('h1').textContent,
      script: document.getElementById('status').textContent,
      logoLoaded: logo.complete && logo.naturalWidth > 0,
      resources } })
  })
}
)js";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <results-dir>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    return quillmere::start_program([results] {
        quillmere::program_main(
            [] {
                auto context = quillmere::build_application_context();
                context.configuration.app.windows.front().url =
                    quillmere::read_window_url("velto://localhost/");
                context.access_rules = velto::e2e::rules_with_report();
                return context;
            },
            [results](velto::ShellBuilder builder, quillmere::ApplicationContext context) {
                builder = velto::add_plugin(std::move(builder),
                                            velto::e2e::report_plugin(results, kProbeScript));
                return quillmere::run_on_desktop(std::move(builder), std::move(context));
            });
    });
}
