// Runs the shell on the desktop platform: the last step of main, for the program and for the
// builds the end-to-end tests run. Only what links the GTK backend includes it.
#pragma once

#include <expected>

#include "context/application_context.hpp"
#include "platform/gtk/desktop_instance.hpp"
#include "platform/gtk/desktop_platform.hpp"
#include "platform/gtk/website_data_folders.hpp"
#include "platform/gtk/website_data_lock.hpp"
#include "shell/run.hpp"
#include "support/fatal_error.hpp"

namespace quillmere {

// A start while the same user's client runs brings that one to the front and ends with 0,
// before anything that opens a window or touches website data is built. One that cannot reach
// it and finds its website data locked is a start-up failure: it ends with status 101 and
// never opens the data.
inline std::expected<int, velto::ShellError> run_on_desktop(velto::ShellBuilder builder,
                                                            ApplicationContext context) {
    namespace gtk = velto::platform::gtk;
    const auto& id = context.configuration.identifier;
    gtk::DesktopInstance instance(id);
    if (instance.runs_elsewhere() && instance.activate_elsewhere()) {
        return 0;
    }
    // Before the engine opens the folder.
    const auto lock = gtk::WebsiteDataLock::take(gtk::website_data_folders(id).data);
    if (!lock) {
        throw velto::FatalError(lock.error());
    }
    gtk::DesktopPlatform platform({.application_id = id});
    instance.on_activated([&platform] { platform.present_oldest_window(); });
    return std::unexpected(velto::run(std::move(builder), std::move(context), platform));
}

}  // namespace quillmere
