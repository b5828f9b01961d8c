/*
 * Finds the session bus from the environment variable first, then from the usual socket in the
 * user's runtime directory.
 */
#include "platform/gtk/session_bus.hpp"

#include <cstdlib>
#include <filesystem>

namespace velto::platform::gtk {

std::optional<std::string> session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return std::string(address);
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const auto socket = std::filesystem::path(runtime) / "bus";
        std::error_code ignored;
        // An error from exists counts as no socket, so the result is nullopt, not an exception.
        if (std::filesystem::exists(socket, ignored)) {
            return "unix:path=" + socket.string();
        }
    }
    return std::nullopt;
}

}  // namespace velto::platform::gtk
