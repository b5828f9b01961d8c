// Runs the shell on the desktop platform: the last step of main, for the program and for the
// builds the end-to-end tests run. Only what links the GTK backend includes it.
#pragma once

#include <expected>

#include "context/application_context.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "shell/run.hpp"

namespace quillmere {

inline std::expected<int, velto::ShellError> run_on_desktop(velto::ShellBuilder builder,
                                                            ApplicationContext context) {
    velto::platform::gtk::DesktopPlatform platform(
        {.application_id = context.configuration.identifier});
    return std::unexpected(velto::run(std::move(builder), std::move(context), platform));
}

}  // namespace quillmere
