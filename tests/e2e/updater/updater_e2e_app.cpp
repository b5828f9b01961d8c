// The client as the self-update test runs it: the program's own plug-ins and steps, the main
// window on the program's own entry page, the updater pointed at the test's feed, key,
// authority and authorization program, and a probe that checks, downloads with progress and
// installs, then reports what it saw and how long the step that failed took, and once that
// report is answered, that it is still answered.
// Usage: updater_e2e_app <results-dir> <feed-url> <pubkey> <roots.pem> <authorization-program>
//        [<stall-seconds>]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "context/build_application_context.hpp"
#include "context/plugin_settings.hpp"
#include "context/window_url.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "entry/run_on_desktop.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "report_plugin.hpp"
#include "test_files.hpp"

namespace {

constexpr const char* kProbeScript = R"js(
if (location.href === 'velto://localhost/') {
  window.addEventListener('load', async () => {
    const internals = window.__VELTO_INTERNALS__
    const results = { events: [] }
    let began = performance.now()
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
        began = performance.now()
        const bytes = await internals.invoke('plugin:updater|download',
          { rid: info.rid, onEvent: results.channel })
        await done
        began = performance.now()
        await internals.invoke('plugin:updater|install', { updateRid: info.rid, bytesRid: bytes })
        results.installed = true
      }
    } catch (error) {
      results.error = String(error)
      results.failedAfterMs = performance.now() - began
    }
    await internals.invoke('plugin:e2e|report', { phase: 'update', results })
    internals.invoke('plugin:e2e|report', { phase: 'answered', results: {} })
  })
}
)js";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: %s <results-dir> <feed-url> <pubkey> <roots.pem> "
                     "<authorization-program> [<stall-seconds>]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path results = argv[1];
    const std::string feed = argv[2];
    const std::string pubkey = argv[3];
    // The updater keeps a view of its roots for the whole run.
    static const std::string roots = velto::e2e::read_file(argv[4]);
    velto::UpdaterOptions updater{.trusted_roots = roots, .authorization_program = argv[5]};
    if (argc == 7) {
        updater.stall.period = std::chrono::seconds(std::stoi(argv[6]));
    }
    return quillmere::start_program([results, feed, pubkey, updater] {
        quillmere::program_main(
            [feed, pubkey] {
                auto context = quillmere::build_application_context();
                context.configuration.app.windows.front().url =
                    quillmere::read_window_url("velto://localhost/");
                context.access_rules = velto::e2e::rules_with_report();
                quillmere::insert_plugin_settings(context.configuration.plugins, "updater",
                                                  {{"endpoints", {feed}}, {"pubkey", pubkey}});
                return context;
            },
            [results, updater](velto::ShellBuilder builder, quillmere::ApplicationContext context) {
                builder =
                    velto::add_plugin(std::move(builder), velto::build_updater_plugin(updater));
                builder = velto::add_plugin(std::move(builder),
                                            velto::e2e::report_plugin(results, kProbeScript));
                return quillmere::run_on_desktop(std::move(builder), std::move(context));
            });
    });
}
