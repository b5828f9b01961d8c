/*
 * Runs a recording notification server on a thread of its own, for the tests. The constructor
 * starts that thread, which connects to the session bus, serves the object, takes the name, and
 * hands the outcome back through a promise before running its own main loop. Method calls reach
 * on_call on that thread: they are answered there, or held while hanging is set. Notify results go
 * into a mutex-guarded vector, and a condition variable wakes the wait_ methods. release() and the
 * destructor pass their work to the server thread through g_main_context_invoke, so held calls are
 * only ever touched on that thread.
 */
#include "notification_server.hpp"

#include <gio/gio.h>
#include <pango/pango.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <stdexcept>

namespace velto::e2e {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Notify's argument order here must match the format string in read_notify, and connect()
// registers interfaces[0], the only interface.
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

// Turns a C free function into a deleter, so Owned can hold GLib objects in a unique_ptr.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

// g_object_unref takes a gpointer, so this wrapper supplies a function of the exact type
// void(GDBusConnection*) that Freer needs.
void unref_object(GDBusConnection* connection) {
    g_object_unref(connection);
}

// As dunst takes a body with markup: each link's tags out, its address kept to offer apart,
// and the rest read as Pango markup; on a parse failure it shows that instead of the body.
void show_as_markup(ReceivedNotification& received) {
    std::string text = received.body;
    // Each pass removes the first remaining opening tag, up to and including its '>'. For `<a
    // href="x">here</a>` this keeps "x" as a link and leaves "here</a>".
    for (auto start = text.find("<a "); start != std::string::npos; start = text.find("<a ")) {
        const auto end = text.find('>', start);
        // An opening tag with no '>' ends the stripping, and the rest is left for Pango to judge.
        if (end == std::string::npos) {
            break;
        }
        const auto tag = text.substr(start, end - start);
        if (const auto href = tag.find("href=\""); href != std::string::npos) {
            // 6 is the length of `href="`. A missing closing quote makes find return npos, so the
            // link runs to the end of the tag.
            const auto from = href + 6;
            received.offered_links.push_back(tag.substr(from, tag.find('"', from) - from));
        }
        text.erase(start, end - start + 1);
    }
    // Closing tags are removed separately, so "here</a>" becomes "here" before parsing.
    for (auto close = text.find("</a>"); close != std::string::npos; close = text.find("</a>")) {
        text.erase(close, 4);
    }
    char* plain = nullptr;
    GError* error = nullptr;
    // An accelerator marker of 0 means no character is treated as an accelerator. Only the plain
    // text is kept.
    if (pango_parse_markup(text.c_str(), -1, 0, nullptr, &plain, nullptr, &error)) {
        received.shown_body = plain;
        g_free(plain);
    } else {
        received.shown_body = "Unable to parse markup";
        g_error_free(error);
    }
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
    // The &s strings borrow from parameters, so they are copied into the std::string fields before
    // the caller releases parameters. The two iterators are owned and freed below.
    g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &application, &replaces, &icon, &summary,
                  &body, &actions, &hints, &timeout);
    // shown_body starts as the raw body and is replaced only when the server reads markup.
    ReceivedNotification received{
        application, summary, body, {}, body, {}, std::chrono::steady_clock::now()};
    const char* key = nullptr;
    GVariant* value = nullptr;
    // Only string-valued hints are kept. Each boxed value comes back with a reference of its own,
    // which is dropped on every pass.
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

// A call held while the server hangs.
struct HeldCall {
    std::string method;
    GVariant* parameters;  // a reference of its own
    GDBusMethodInvocation* invocation;
};

struct NotificationServer::Bus {
    NotificationServer* server = nullptr;
    std::vector<std::string> capabilities;
    bool body_markup = false;
    // Atomic because hang() sets it from the test's thread while on_call reads it on the server
    // thread.
    std::atomic<bool> hanging = false;
    std::vector<HeldCall> held;  // server thread only
    Owned<GMainContext, g_main_context_unref> context{g_main_context_new()};
    Owned<GMainLoop, g_main_loop_unref> loop{g_main_loop_new(context.get(), FALSE)};
    Owned<GDBusConnection, unref_object> connection;
    Owned<GDBusNodeInfo, g_dbus_node_info_unref> node;
    guint registration = 0;
    // Notify replies are 1, 2, 3 and so on, one per answered call.
    guint next_id = 1;
    // Declared last, so it is destroyed before the loop, context and connection it uses.
    std::jthread thread;

    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* bus = static_cast<Bus*>(data);
        // A held call is neither answered nor recorded. parameters gets its own reference so it
        // outlives this callback.
        if (bus->hanging) {
            bus->held.push_back({method, g_variant_ref(parameters), invocation});
            bus->server->count_held(bus->held.size());
            return;
        }
        bus->answer(method, parameters, invocation);
    }

    void answer(const std::string& name, GVariant* parameters, GDBusMethodInvocation* invocation) {
        if (name == "Notify") {
            auto received = read_notify(parameters);
            if (body_markup) {
                show_as_markup(received);
            }
            server->record(std::move(received));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
        } else if (name == "GetServerInformation") {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(ssss)", "recorder", "tests", "1", "1.2"));
        } else if (name == "GetCapabilities") {
            // "^as" needs a null-terminated array. The pointers stay valid because capabilities is
            // not changed during the call.
            std::vector<const char*> names;
            for (const auto& capability : capabilities) {
                names.push_back(capability.c_str());
            }
            names.push_back(nullptr);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", names.data()));
        } else {
            // CloseNotification, and any other method, gets an empty reply.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    // On the server's thread: the held calls in order, then serving as usual.
    void release() {
        // Runs on the same thread as on_call, so no new call can slip in while the loop answers
        // the held ones in arrival order.
        hanging = false;
        for (auto& call : held) {
            answer(call.method, call.parameters, call.invocation);
            g_variant_unref(call.parameters);
        }
        held.clear();
        server->count_held(0);
    }

    // On the server's thread: connect, serve the object, take the name, then run.
    void serve(std::promise<std::string> started) {
        // Making the context the thread default sends the connection's method calls, created in
        // connect(), to this thread's loop.
        g_main_context_push_thread_default(context.get());
        const auto failure = connect();
        // Unblocks the constructor before the loop starts. An empty string means success.
        started.set_value(failure);
        if (failure.empty()) {
            g_main_loop_run(loop.get());
        }
        // Runs once the loop has quit, or at once on failure. The object is unregistered and the
        // connection dropped here, on its own thread.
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
        // this is the user data that on_call casts back to Bus.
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
        // Any reply other than 1, including no reply within 5000 ms, where outcome stays 0, is
        // reported as the name being taken.
        return outcome == 1 ? "" : "the name is taken";
    }
};

NotificationServer::NotificationServer(ServerOptions options) : bus_(std::make_unique<Bus>()) {
    bus_->server = this;
    // Must be computed before the capabilities are moved out on the next line.
    bus_->body_markup =
        std::ranges::find(options.capabilities, "body-markup") != options.capabilities.end();
    bus_->capabilities = std::move(options.capabilities);
    bus_->hanging = options.hanging;
    std::promise<std::string> started;
    auto outcome = started.get_future();
    // The thread gets a raw pointer. The destructor and the failure path both join before bus_ can
    // go away.
    bus_->thread = std::jthread([bus = bus_.get(), started = std::move(started)]() mutable {
        bus->serve(std::move(started));
    });
    // On failure serve() has already returned without running the loop, so the join cannot block.
    if (const auto failure = outcome.get(); !failure.empty()) {
        bus_->thread.join();
        throw std::runtime_error("notification server: " + failure);
    }
}

NotificationServer::~NotificationServer() {
    // Both invocations are queued on the same context and run in order: held calls are answered
    // before the loop quits.
    release();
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
    // Wakes every waiter. Each rechecks its own predicate.
    arrived_.notify_all();
}

void NotificationServer::count_held(std::size_t held) {
    std::lock_guard lock(mutex_);
    held_ = held;
    arrived_.notify_all();
}

void NotificationServer::hang() {
    bus_->hanging = true;
}

void NotificationServer::release() {
    g_main_context_invoke(
        bus_->context.get(),
        [](gpointer bus) {
            static_cast<Bus*>(bus)->release();
            return G_SOURCE_REMOVE;
        },
        bus_.get());
}

std::size_t NotificationServer::wait_for_held(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // After the limit this returns whatever count there is, 0 if nothing was held.
    arrived_.wait_for(lock, limit, [&] { return held_ > 0; });
    return held_;
}

std::vector<ReceivedNotification> NotificationServer::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<ReceivedNotification> NotificationServer::wait_for_summary(
    const std::string& summary, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Returns everything received so far, whether or not the summary came; callers check for it
    // themselves.
    arrived_.wait_for(lock, limit, [&] {
        return std::ranges::find(received_, summary, &ReceivedNotification::summary) !=
               received_.end();
    });
    return received_;
}

std::vector<ReceivedNotification> NotificationServer::wait_for(std::size_t count,
                                                               std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
    return received_;
}

}  // namespace velto::e2e
