/*
 * Follows the desktop portal's colour scheme and writes it into the toolkit's prefer-dark setting.
 * The constructor records that setting as the desktop's files left it, then connects to the
 * session bus without waiting. Once connected, on_connected subscribes to SettingChanged and reads
 * the current value with ReadOne, falling back once to Read. Both the read and every change end in
 * apply(). One cancellable shared by every asynchronous call lets the destructor stop callbacks
 * that would reach a destroyed object.
 */
#include "platform/gtk/appearance_portal.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <utility>

#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
// The portal may not run at all: its answer is not waited for longer than this.
constexpr int kReadTimeoutMs = 2000;

constexpr guint32 kDark = 1;
constexpr guint32 kLight = 2;

// Done after the portal follower may be gone: only a call that was not cancelled touches it,
// and the destructor cancels.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The colour scheme inside its variant wrappings, when it is one.
std::optional<guint32> scheme_of(GVariant* value) {
    // Referenced first because adopt releases one reference on each replacement. The loop then
    // strips any depth of wrapping: Read's reply gives v holding v holding u, so it unwraps twice.
    auto inner = adopt(g_variant_ref(value));
    while (g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) {
        inner = adopt(g_variant_get_variant(inner.get()));
    }
    if (!g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) {
        return std::nullopt;
    }
    return g_variant_get_uint32(inner.get());
}

}  // namespace

AppearancePortal::AppearancePortal() : cancellable_(g_cancellable_new()) {
    gboolean prefer_dark = FALSE;
    // Read before the portal has changed anything, so a later "no preference" can put back what
    // the desktop's files chose.
    g_object_get(gtk_settings_get_default(), kPreferDark, &prefer_dark, nullptr);
    files_prefer_dark_ = prefer_dark != FALSE;
    const auto address = session_bus_address();
    // Without a session bus the setting stays as the files made it, and the destructor finds no
    // subscription to drop.
    if (!address) {
        return;
    }
    g_dbus_connection_new_for_address(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_.get(), &AppearancePortal::on_connected, this);
}

AppearancePortal::~AppearancePortal() {
    // Cancelled first: calls still pending then finish with CANCELLED and return before touching
    // this object.
    g_cancellable_cancel(cancellable_.get());
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(connection_.get(), subscription_);
    }
}

void AppearancePortal::on_connected(GObject*, GAsyncResult* result, void* self) {
    GOwned<GError> error;
    auto connection = adopt(g_dbus_connection_new_for_address_finish(result, into(error)));
    // The cancellation test comes before `self` is used, since after cancellation the object may
    // already be destroyed.
    if (cancelled(error.get()) || !connection) {
        return;
    }
    auto& portal = *static_cast<AppearancePortal*>(self);
    portal.connection_ = std::move(connection);
    // Subscribed before the first read so that a change arriving while ReadOne is in flight is
    // still seen. The arg0 filter passes only the appearance namespace; on_changed still checks
    // the key.
    portal.subscription_ = g_dbus_connection_signal_subscribe(
        portal.connection_.get(), kPortal, kSettings, "SettingChanged", kPath, kNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, &AppearancePortal::on_changed, self, nullptr);
    portal.read("ReadOne");
}

void AppearancePortal::read(const char* method) {
    // NO_AUTO_START leaves a portal that is not running unstarted, and the timeout bounds the wait
    // for one that never answers.
    g_dbus_connection_call(connection_.get(), kPortal, kPath, kSettings, method,
                           g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kReadTimeoutMs, cancellable_.get(),
                           &AppearancePortal::on_read, this);
}

void AppearancePortal::on_read(GObject* connection, GAsyncResult* result, void* self) {
    GOwned<GError> error;
    const auto reply =
        adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, into(error)));
    if (cancelled(error.get())) {
        return;
    }
    auto& portal = *static_cast<AppearancePortal*>(self);
    if (!reply) {
        // Portals before ReadOne answer the older Read, with the value wrapped once more.
        if (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) &&
            !std::exchange(portal.read_older_form_, true)) {
            portal.read("Read");
        }
        return;
    }
    // Child 0 of the "(v)" reply is the variant that scheme_of unwraps.
    const auto value = adopt(g_variant_get_child_value(reply.get(), 0));
    portal.apply(value.get());
}

void AppearancePortal::on_changed(GDBusConnection*, const char*, const char*, const char*,
                                  const char*, GVariant* parameters, void* self) {
    // Checked first because g_variant_get with a format string the value does not match is not
    // allowed.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const char* name_space = nullptr;
    const char* key = nullptr;
    GVariant* given = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &given);
    // The "v" conversion hands back a reference of its own, which adopt releases.
    const auto value = adopt(given);
    if (g_strcmp0(name_space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
        static_cast<AppearancePortal*>(self)->apply(value.get());
    }
}

void AppearancePortal::apply(GVariant* value) {
    const auto scheme = scheme_of(value);
    if (!scheme) {
        return;
    }
    // Example: 1 gives dark, 2 gives light, and 0 or any other number falls back to the recorded
    // file setting.
    const bool dark = *scheme == kDark ? true : *scheme == kLight ? false : files_prefer_dark_;
    g_object_set(gtk_settings_get_default(), kPreferDark, dark ? TRUE : FALSE, nullptr);
}

}  // namespace velto::platform::gtk
