// The client as the self-update test runs it: the program's own plug-ins and steps, the main
// window on the program's own entry page, the updater pointed at the test's feed and key, and
// a probe that checks, downloads with progress and installs, then reports what it saw.
// Usage: updater_e2e_app <results-dir> <feed-url> <pubkey>
#include <cstdio>
#include <filesystem>
#include <string>

#include "context/build_application_context.hpp"
#include "context/plugin_settings.hpp"
#include "context/window_url.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "entry/run_on_desktop.hpp"
#include "report_plugin.hpp"

namespace {

constexpr const char* kProbeScript = R"js(
if (location.href === 'velto://localhost/') {
  window.addEventListener('load', async () => {
    const internals = window.__VELTO_INTERNALS__
    const results = { events: [] }
    try {
      const info = await internals.invoke('plugin:updater|check', {})
      results.check = info
      if (info) {
        const done = new Promise((resolve) => {
          const id = internals.transformCallback((data) => {
            if (data.end) { resolve() } else { results.events.push(data.message) }
          })
          results.channel = '__CHANNEL__:' + id
        })
        const bytes = await internals.invoke('plugin:updater|download',
          { rid: info.rid, onEvent: results.channel })
        await done
        await internals.invoke('plugin:updater|install', { updateRid: info.rid, bytesRid: bytes })
        results.installed = true
      }
    } catch (error) {
      results.error = String(error)
    }
    internals.invoke('plugin:e2e|report', { phase: 'update', results })
  })
}
)js";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <results-dir> <feed-url> <pubkey>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    const std::string feed = argv[2];
    const std::string pubkey = argv[3];
    return quillmere::start_program([results, feed, pubkey] {
        quillmere::program_main(
            [feed, pubkey] {
                auto context = quillmere::build_application_context();
                context.configuration.app.windows.front().url =
                    quillmere::read_window_url("velto://localhost/");
                context.access_rules = velto::e2e::rules_with_report();
                // The test's feed is plain http on the loopback address: the built-in roots
                // would refuse an authority made for the test.
                quillmere::insert_plugin_settings(context.configuration.plugins, "updater",
                                                  {{"endpoints", {feed}},
                                                   {"pubkey", pubkey},
                                                   {"dangerousInsecureTransportProtocol", true}});
                return context;
            },
            [results](velto::ShellBuilder builder, quillmere::ApplicationContext context) {
                builder = velto::add_plugin(std::move(builder),
                                            velto::e2e::report_plugin(results, kProbeScript));
                return quillmere::run_on_desktop(std::move(builder), std::move(context));
            });
    });
}
