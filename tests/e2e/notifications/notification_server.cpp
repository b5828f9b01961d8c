#include "notification_server.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <future>
#include <stdexcept>

namespace velto::e2e {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterfaceXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)";

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

void unref_object(GDBusConnection* connection) {
    g_object_unref(connection);
}

ReceivedNotification read_notify(GVariant* parameters) {
    const char* application = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    guint32 replaces = 0;
    const char* icon = nullptr;
    GVariantIter* actions = nullptr;
    GVariantIter* hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &application, &replaces, &icon, &summary,
                  &body, &actions, &hints, &timeout);
    ReceivedNotification received{application, summary, body, {}};
    const char* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            received.hints[key] = g_variant_get_string(value, nullptr);
        }
        g_variant_unref(value);
    }
    g_variant_iter_free(hints);
    g_variant_iter_free(actions);
    return received;
}

}  // namespace

struct NotificationServer::Bus {
    NotificationServer* server = nullptr;
    Owned<GMainContext, g_main_context_unref> context{g_main_context_new()};
    Owned<GMainLoop, g_main_loop_unref> loop{g_main_loop_new(context.get(), FALSE)};
    Owned<GDBusConnection, unref_object> connection;
    Owned<GDBusNodeInfo, g_dbus_node_info_unref> node;
    guint registration = 0;
    guint next_id = 1;
    std::jthread thread;

    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* bus = static_cast<Bus*>(data);
        const std::string name = method;
        if (name == "Notify") {
            bus->server->record(read_notify(parameters));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", bus->next_id++));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "recorder", "tests", "1", "1.2"));
        } else if (name == "GetCapabilities") {
            const char* capabilities[] = {"body", "sound", nullptr};
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        } else {
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // On the server's thread: connect, serve the object, take the name, then run.
    void serve(std::promise<std::string> started) {
        g_main_context_push_thread_default(context.get());
        const auto failure = connect();
        started.set_value(failure);
        if (failure.empty()) {
            g_main_loop_run(loop.get());
        }
        if (registration != 0) {
            g_dbus_connection_unregister_object(connection.get(), registration);
        }
        connection.reset();
        g_main_context_pop_thread_default(context.get());
    }

    std::string connect() {
        const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address == nullptr) {
            return "no session bus";
        }
        GError* error = nullptr;
        connection.reset(g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
        if (!connection) {
            std::string message = error->message;
            g_error_free(error);
            return message;
        }
        node.reset(g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr));
        static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
        registration = g_dbus_connection_register_object(
            connection.get(), kPath, node->interfaces[0], &vtable, this, nullptr, nullptr);
        Owned<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
            connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", kName, 4u),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        guint32 outcome = 0;
        if (reply) {
            g_variant_get(reply.get(), "(u)", &outcome);
        }
        return outcome == 1 ? "" : "the name is taken";
    }
};

NotificationServer::NotificationServer() : bus_(std::make_unique<Bus>()) {
    bus_->server = this;
    std::promise<std::string> started;
    auto outcome = started.get_future();
    bus_->thread = std::jthread([bus = bus_.get(), started = std::move(started)]() mutable {
        bus->serve(std::move(started));
    });
    if (const auto failure = outcome.get(); !failure.empty()) {
        bus_->thread.join();
        throw std::runtime_error("notification server: " + failure);
    }
}

NotificationServer::~NotificationServer() {
    g_main_context_invoke(
        bus_->context.get(),
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        bus_->loop.get());
    bus_->thread.join();
}

void NotificationServer::record(ReceivedNotification notification) {
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(notification));
    arrived_.notify_all();
}

std::vector<ReceivedNotification> NotificationServer::wait_for(std::size_t count,
                                                               std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
    return received_;
}

}  // namespace velto::e2e
