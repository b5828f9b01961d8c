#include "platform/gtk/desktop_instance.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// What a desktop asks an application for on the bus; only Activate is answered.
constexpr const char* kInterface = "org.freedesktop.Application";
constexpr const char* kIntrospection =
    "<node><interface name='org.freedesktop.Application'><method name='Activate'>"
    "<arg type='a{sv}' name='platform_data' direction='in'/></method></interface></node>";

// RequestName's flag, and its answer when another connection owns the name.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kExists = 3;

// A call's result once it has come. The callback holds a share of its own, so a call given up
// at its deadline still finishes later, into an outcome nobody waits for.
template <class T>
struct Outcome {
    GOwned<T> result;
    bool done = false;
};
template <class T>
using Share = std::shared_ptr<Outcome<T>>;

template <class T>
gpointer callback_share(const Share<T>& outcome) {
    return new Share<T>(outcome);
}

template <class T>
void finish(gpointer data, T* result) {
    const std::unique_ptr<Share<T>> outcome(static_cast<Share<T>*>(data));
    (*outcome)->result = adopt(result);
    (*outcome)->done = true;
}

void bus_got(GObject*, GAsyncResult* result, gpointer data) {
    finish(data, g_bus_get_finish(result, nullptr));
}

void call_answered(GObject* bus, GAsyncResult* result, gpointer data) {
    finish(data, g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

// Runs the main context, which nothing else uses yet, until the result is there or the
// deadline has passed, and cancels what is left then.
template <class T>
void wait(const Share<T>& outcome, GCancellable* cancellable, Clock::time_point deadline) {
    const guint wake = g_timeout_add(
        static_cast<guint>(milliseconds_until(deadline)),
        [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!outcome->done && Clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
    g_cancellable_cancel(cancellable);
}

// The answer, or none; not done when the deadline came first.
Share<GVariant> call(GDBusConnection* bus, const char* name, const char* path,
                     const char* interface, const char* method, GVariant* arguments,
                     const GVariantType* reply, Clock::time_point deadline) {
    const auto cancellable = adopt(g_cancellable_new());
    auto outcome = std::make_shared<Outcome<GVariant>>();
    g_dbus_connection_call(bus, name, path, interface, method, arguments, reply,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, milliseconds_until(deadline),
                           cancellable.get(), call_answered, callback_share(outcome));
    wait(outcome, cancellable.get(), deadline);
    return outcome;
}

// As the toolkit names an application's object: its identifier with dots made slashes.
std::string object_path_of(std::string id) {
    std::ranges::replace(id, '.', '/');
    std::ranges::replace(id, '-', '_');
    return "/" + id;
}

void activate(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
              GDBusMethodInvocation* invocation, gpointer present) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const auto& wanted = *static_cast<const std::function<void()>*>(present);
    if (wanted) {
        wanted();
    }
}

const GDBusInterfaceVTable kActivateTable{activate, nullptr, nullptr, {}};

}  // namespace

DesktopInstance::DesktopInstance(const std::string& application_id)
    : name_(application_id), object_path_(object_path_of(application_id)) {
    // GLib would launch a bus of its own when none is named.
    if (session_bus_address() && g_dbus_is_name(application_id.c_str())) {
        claim(application_id);
    }
}

void DesktopInstance::claim(const std::string& application_id) {
    const auto deadline = Clock::now() + kRegistrationBound;
    const auto cancellable = adopt(g_cancellable_new());
    const auto got = std::make_shared<Outcome<GDBusConnection>>();
    g_bus_get(G_BUS_TYPE_SESSION, cancellable.get(), bus_got, callback_share(got));
    wait(got, cancellable.get(), deadline);
    if (!got->done) {
        run_without_bus();
        return;
    }
    if (!got->result) {
        return;  // refused at once: as good as none
    }
    bus_ = std::move(got->result);
    // A bus that goes is the desktop's fault: the windows stay.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    g_signal_connect(bus_.get(), "closed", G_CALLBACK(closed), this);

    // There before the name is ours, so that no later start finds the name without it.
    const auto node = adopt(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    object_ =
        g_dbus_connection_register_object(bus_.get(), object_path_.c_str(), node->interfaces[0],
                                          &kActivateTable, &present_, nullptr, nullptr);
    const auto answer =
        call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "RequestName", g_variant_new("(su)", application_id.c_str(), kDoNotQueue),
             G_VARIANT_TYPE("(u)"), deadline);
    if (!answer->done) {
        run_without_bus();
        return;
    }
    guint32 outcome = 0;
    if (answer->result) {
        g_variant_get(answer->result.get(), "(u)", &outcome);
    }
    elsewhere_ = outcome == kExists;
    if (elsewhere_) {
        forget_object();
    }
}

void DesktopInstance::run_without_bus() {
    if (bus_) {
        g_signal_handlers_disconnect_by_data(bus_.get(), this);
        forget_object();
        bus_.reset();
    }
    // Whatever asks for the bus later (the toolkit, on the main thread) would wait for it
    // without end: the process, and what it starts, is told of none that works.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
    constexpr std::string_view kSilent =
        "the session bus did not answer in time: the client runs without it\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kSilent.data(), kSilent.size());
}

DesktopInstance::~DesktopInstance() {
    if (!bus_) {
        return;
    }
    g_signal_handlers_disconnect_by_data(bus_.get(), this);
    forget_object();
}

void DesktopInstance::forget_object() {
    if (object_ != 0) {
        g_dbus_connection_unregister_object(bus_.get(), object_);
        object_ = 0;
    }
}

bool DesktopInstance::activate_elsewhere() {
    if (!elsewhere_) {
        return false;
    }
    GVariantBuilder platform_data;
    g_variant_builder_init(&platform_data, G_VARIANT_TYPE_VARDICT);
    return call(bus_.get(), name_.c_str(), object_path_.c_str(), kInterface, "Activate",
                g_variant_new("(a{sv})", &platform_data), nullptr, Clock::now() + kHandOverBound)
               ->result != nullptr;
}

void DesktopInstance::on_activated(std::function<void()> present) {
    present_ = std::move(present);
}

void DesktopInstance::closed(GDBusConnection*, int, void*, void*) {
    // Once: a connection closes only once, and nothing here makes another.
    constexpr std::string_view kGone =
        "the session bus has gone: the client runs on without its dock badge and "
        "notifications\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kGone.data(), kGone.size());
}

}  // namespace velto::platform::gtk
