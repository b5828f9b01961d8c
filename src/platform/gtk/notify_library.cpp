/*
 * Opens the libnotify shared object by its ABI name and resolves into one NotifyLibrary table each
 * entry point the notifier calls; notify_library hands out that table, loaded on its first call.
 */
#include "platform/gtk/notify_library.hpp"

#include <optional>

#include "support/loaded_library.hpp"

namespace velto::platform::gtk {
namespace {

// The library's name for its ABI, which libnotify has kept since version 0.7.
constexpr const char* kNotifySoname = "libnotify.so.4";

std::optional<NotifyLibrary> load_notify() {
    void* library = open_library(kNotifySoname);
    NotifyLibrary n{};
    const bool resolved = resolve_symbols(
        library, LibrarySymbol{"notify_init", n.init},
        LibrarySymbol{"notify_is_initted", n.is_initted}, LibrarySymbol{"notify_uninit", n.uninit},
        LibrarySymbol{"notify_get_server_caps", n.get_server_caps},
        LibrarySymbol{"notify_notification_new", n.notification_new},
        LibrarySymbol{"notify_notification_set_app_name", n.notification_set_app_name},
        LibrarySymbol{"notify_notification_set_hint_string", n.notification_set_hint_string},
        LibrarySymbol{"notify_notification_show", n.notification_show});
    // When resolve_symbols reports failure, no table is kept at all, so notify_library returns
    // null instead of a partly filled one.
    return resolved ? std::optional(n) : std::nullopt;
}

}  // namespace

const NotifyLibrary* notify_library() {
    return loaded_once<load_notify>();
}

}  // namespace velto::platform::gtk
