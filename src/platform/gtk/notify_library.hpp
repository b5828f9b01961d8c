// libnotify, loaded with the first notification: no page needs it before then.
#pragma once

#include <libnotify/notify.h>

namespace velto::platform::gtk {

// The entry points the notifier calls.
struct NotifyLibrary {
    decltype(&notify_init) init;
    decltype(&notify_is_initted) is_initted;
    decltype(&notify_uninit) uninit;
    decltype(&notify_get_server_caps) get_server_caps;
    decltype(&notify_notification_new) notification_new;
    decltype(&notify_notification_set_app_name) notification_set_app_name;
    decltype(&notify_notification_set_hint_string) notification_set_hint_string;
    decltype(&notify_notification_show) notification_show;
};

// Loaded once, on the first call; later calls return the same. Null when the library cannot
// be loaded, then and on every later call.
const NotifyLibrary* notify_library();

}  // namespace velto::platform::gtk
