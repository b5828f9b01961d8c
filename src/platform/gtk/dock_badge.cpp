#include "platform/gtk/dock_badge.hpp"

#include <gio/gio.h>

#include <charconv>
#include <utility>

#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

namespace {

constexpr const char* kObjectPath = "/com/quillmere/LauncherEntry";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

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

}  // namespace

DockBadge::~DockBadge() {
    if (connection_ != nullptr) {
        g_object_unref(connection_);
    }
}

GDBusConnection* DockBadge::bus() {
    if (std::exchange(looked_for_bus_, true)) {
        return connection_;
    }
    const auto address = session_bus_address();
    if (!address) {
        return nullptr;
    }
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error != nullptr) {
        g_error_free(error);
        connection_ = nullptr;
    }
    return connection_;
}

void DockBadge::set_label(std::optional<std::string> label) {
    label_ = std::move(label);
    auto* connection = bus();
    if (connection == nullptr) {
        return;
    }
    // The launcher shows counts only; a label that is no number hides the badge.
    const auto count = count_of(label_);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
    g_variant_builder_add(&properties, "{sv}", "count-visible",
                          g_variant_new_boolean(count.has_value()));
    g_dbus_connection_emit_signal(connection, nullptr, kObjectPath, kInterface, "Update",
                                  g_variant_new("(sa{sv})", application_uri_.c_str(), &properties),
                                  nullptr);
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

}  // namespace velto::platform::gtk
