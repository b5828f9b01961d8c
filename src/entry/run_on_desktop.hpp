// Runs the shell on the desktop platform: the last step of main, for the program and for the
// builds the end-to-end tests run. Only what links the GTK backend includes it.
#pragma once

#include <expected>

#include "context/application_context.hpp"
#include "platform/gtk/desktop_instance.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/run.hpp"

namespace quillmere {

// A start while the same user's client runs brings that one to the front and ends with 0,
// before anything that opens a window or touches website data is built.
inline std::expected<int, velto::ShellError> run_on_desktop(velto::ShellBuilder builder,
                                                            ApplicationContext context) {
    velto::platform::gtk::DesktopInstance instance(context.configuration.identifier);
    if (instance.runs_elsewhere() && instance.activate_elsewhere()) {
        return 0;
    }
    velto::platform::gtk::DesktopPlatform platform(
        {.application_id = context.configuration.identifier});
    instance.on_activated([&platform] { platform.present_oldest_window(); });
    return std::unexpected(velto::run(std::move(builder), std::move(context), platform));
}

}  // namespace quillmere
