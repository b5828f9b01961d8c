#include "platform/gtk/desktop_instance.hpp"

#include <gio/gio.h>

#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

DesktopInstance::DesktopInstance(const std::string& application_id) {
    // Registering looks the bus up itself and would launch one when none is named.
    if (!session_bus_address() || !g_application_id_is_valid(application_id.c_str())) {
        return;
    }
    application_ = adopt(g_application_new(application_id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect(application_.get(), "activate", G_CALLBACK(activated), this);
    GOwned<GError> error;
    // A bus that cannot be reached registers it as a local one; a failure leaves none.
    if (!g_application_register(application_.get(), nullptr, into(error))) {
        g_signal_handlers_disconnect_by_data(application_.get(), this);
        application_.reset();
    }
}

DesktopInstance::~DesktopInstance() {
    if (application_) {
        g_signal_handlers_disconnect_by_data(application_.get(), this);
    }
}

bool DesktopInstance::runs_elsewhere() const {
    return application_ && g_application_get_is_remote(application_.get());
}

void DesktopInstance::activate_elsewhere() {
    if (!runs_elsewhere()) {
        return;
    }
    g_application_activate(application_.get());
    // The call is only queued: written out before this process ends.
    if (auto* bus = g_application_get_dbus_connection(application_.get())) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
}

void DesktopInstance::on_activated(std::function<void()> present) {
    present_ = std::move(present);
}

void DesktopInstance::activated(GApplication*, void* self) {
    auto& instance = *static_cast<DesktopInstance*>(self);
    if (instance.present_) {
        instance.present_();
    }
}

}  // namespace velto::platform::gtk
