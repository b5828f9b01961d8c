/*
 * Assembles the shell's builder with its plug-ins, builds the application context on its own
 * thread, then runs the shell with both and ends the process with the shell's status.
 */
#include "entry/program.hpp"

#include <cstdio>
#include <cstdlib>

#include "entry/context_thread.hpp"
#include "plugins/launcher/launcher_plugin.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "plugins/opener/opener_plugin.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "support/fatal_error.hpp"

namespace quillmere {

velto::ShellBuilder assemble_shell_builder() {
    velto::ShellBuilder builder = velto::new_shell_builder();
    // add_plugin takes the builder by move and returns it, so the order of these calls is the
    // order of registration.
    builder = velto::add_plugin(std::move(builder),
                                velto::build_updater_plugin(velto::new_updater_options()));
    builder = velto::add_plugin(std::move(builder), velto::init_process_launcher());
    builder = velto::add_plugin(std::move(builder), velto::build_opener_plugin(true));
    builder = velto::add_plugin(std::move(builder), velto::init_notification_plugin());
    return builder;
}

void program_main(const ContextBuilder& build_context, const ShellRunner& run_shell) {
    velto::ShellBuilder builder = assemble_shell_builder();
    ApplicationContext context = build_on_context_thread<ApplicationContext>(build_context);
    auto status = run_shell(std::move(builder), std::move(context));
    if (!status) {
        // The thrown FatalError reaches start_program, which writes the report and returns status
        // 101.
        throw velto::FatalError("running the application failed: " + status.error().message);
    }
    std::fflush(stdout);
    std::exit(*status);
}

}  // namespace quillmere
