/*
 * Publishes the dock badge label as a launcher-entry "Update" signal on the session bus. set_label
 * stores the label and marks it unsent. The first call starts an asynchronous connection, and
 * on_connected publishes once it succeeds. Each publish flushes, and on_flushed sends again if the
 * label changed in the meantime. The destructor cancels the shared cancellable, so neither
 * callback touches a badge that is gone.
 */
#include "platform/gtk/dock_badge.hpp"

#include <gio/gio.h>

#include <charconv>
#include <utility>

#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

namespace {

constexpr const char* kObjectPath = "/com/quillmere/LauncherEntry";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

// Gives a count only when the whole label is a base-10 integer that fits gint64: "12" gives 12 and
// "-3" gives -3, while "12a", " 12", "+12", an empty label or none give nullopt.
std::optional<gint64> count_of(const std::optional<std::string>& label) {
    if (!label) {
        return std::nullopt;
    }
    gint64 count = 0;
    const auto* end = label->data() + label->size();
    const auto [stop, error] = std::from_chars(label->data(), end, count);
    if (label->empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return count;
}

// A cancelled operation finishes after its badge may be gone: the badge is only touched when
// the operation was not cancelled, and the destructor cancels.
bool cancelled(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

DockBadge::DockBadge(std::string application_uri)
    : application_uri_(std::move(application_uri)), cancellable_(g_cancellable_new()) {}

DockBadge::~DockBadge() {
    g_cancellable_cancel(cancellable_.get());
}

void DockBadge::set_label(std::optional<std::string> label) {
    label_ = std::move(label);
    // Marked before the switch, so a label set while connecting or sending is picked up later by
    // on_connected or on_flushed.
    unsent_ = true;
    switch (bus_) {
        case Bus::not_asked:
            connect();
            return;
        case Bus::connected:
            // While a signal is still being flushed, on_flushed sends this label once the flush
            // ends.
            if (!sending_) {
                publish();
            }
            return;
        case Bus::connecting:
        // Absent is final: the label is only kept, and no new connection is tried.
        case Bus::absent:
            return;
    }
}

void DockBadge::connect() {
    const auto address = session_bus_address();
    // Without a session bus address, bus_ becomes absent, so set_label never calls connect again.
    if (!address) {
        bus_ = Bus::absent;
        return;
    }
    bus_ = Bus::connecting;
    g_dbus_connection_new_for_address(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_.get(), &DockBadge::on_connected, this);
}

void DockBadge::on_connected(GObject*, GAsyncResult* result, gpointer self) {
    GOwned<GError> error;
    auto connection = adopt(g_dbus_connection_new_for_address_finish(result, into(error)));
    if (cancelled(error.get())) {
        return;
    }
    auto& badge = *static_cast<DockBadge*>(self);
    // A failed connection also ends in absent, and later labels are stored but never sent.
    if (!connection) {
        badge.bus_ = Bus::absent;
        return;
    }
    badge.connection_ = std::move(connection);
    badge.bus_ = Bus::connected;
    if (badge.unsent_) {
        badge.publish();
    }
}

void DockBadge::publish() {
    // Cleared before sending, so a label set during the flush sets it again.
    unsent_ = false;
    sending_ = true;
    // The launcher shows counts only; a label that is no number hides the badge.
    const auto count = count_of(label_);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    // For example, label "5" sends count 5 with count-visible true, and "new" sends count 0 with
    // count-visible false.
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible",
                          g_variant_new_boolean(count.has_value()));
    // Queued for GDBus's own thread; the flush says when it is written out.
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kObjectPath, kInterface, "Update",
                                  g_variant_new("(sa{sv})", application_uri_.c_str(), &properties),
                                  nullptr);
    g_dbus_connection_flush(connection_.get(), cancellable_.get(), &DockBadge::on_flushed, this);
}

void DockBadge::on_flushed(GObject* connection, GAsyncResult* result, gpointer self) {
    GOwned<GError> error;
    g_dbus_connection_flush_finish(G_DBUS_CONNECTION(connection), result, into(error));
    if (cancelled(error.get())) {
        return;
    }
    auto& badge = *static_cast<DockBadge*>(self);
    badge.sending_ = false;
    if (badge.unsent_) {
        badge.publish();
    }
}

}  // namespace velto::platform::gtk
