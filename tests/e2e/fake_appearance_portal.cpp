/*
 * Serves the portal's settings interface on the session bus from a thread of its own. The
 * constructor starts that thread and waits until serve() reports whether the name was won. on_call
 * answers each Read or ReadOne with the current scheme, and set_color_scheme swaps the scheme and
 * broadcasts SettingChanged. The scheme is the one value both threads touch: the test thread
 * writes it and the serving thread reads it.
 */
#include "fake_appearance_portal.hpp"

#include <gio/gio.h>

#include <future>
#include <stdexcept>
#include <string_view>

namespace velto::e2e {

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
// Introspection data for the registered object; serve() registers only its first interface.
constexpr const char* kXml = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>)";

}  // namespace

struct FakeAppearancePortal::Impl {
    // Atomic because set_color_scheme writes it on the caller's thread while on_call reads it on
    // the serving thread.
    std::atomic<std::uint32_t> scheme;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;

    // Answers whatever namespace and key are asked with the scheme. ReadOne returns the uint32 as
    // the reply's variant, while Read wraps it in one more variant, so Read replies (v) holding a
    // v holding a u.
    static void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        GVariant* value = g_variant_new_uint32(static_cast<Impl*>(self)->scheme.load());
        if (std::string_view(method) == "Read") {
            value = g_variant_new_variant(value);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    }

    void serve(std::promise<bool>& owned) {
        // Pushed before the object is registered, so GDBus dispatches its method calls into this
        // context, which only this thread's loop runs.
        g_main_context_push_thread_default(context);
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        const GDBusInterfaceVTable vtable{&Impl::on_call, nullptr, nullptr, {}};
        const bool registered =
            bus != nullptr && g_dbus_connection_register_object(bus, kPath, node->interfaces[0],
                                                                &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* reply = registered ? g_dbus_connection_call_sync(
                                           bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "RequestName",
                                           g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"),
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr)
                                     : nullptr;
        guint32 answer = 0;
        if (reply != nullptr) {
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
        }
        // Wakes the constructor; the name counts as owned only when the connection, the
        // registration and the name request all succeeded.
        owned.set_value(answer == 1);  // the primary owner
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    }
};

FakeAppearancePortal::FakeAppearancePortal(std::uint32_t scheme) : impl_(new Impl) {
    impl_->scheme = scheme;
    std::promise<bool> owned;
    auto answer = owned.get_future();
    // The thread borrows the promise from this stack frame; this holds because answer.get() below
    // blocks until serve() has set it, and serve() does not use it afterwards.
    impl_->thread = std::thread([this, &owned] { impl_->serve(owned); });
    if (!answer.get()) {
        g_main_loop_quit(impl_->loop);
        impl_->thread.join();
        throw std::runtime_error("cannot own the portal's name on the session bus");
    }
}

FakeAppearancePortal::~FakeAppearancePortal() {
    g_main_loop_quit(impl_->loop);
    impl_->thread.join();
    if (impl_->bus != nullptr) {
        g_object_unref(impl_->bus);
    }
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
}

void FakeAppearancePortal::set_color_scheme(std::uint32_t scheme) {
    impl_->scheme = scheme;
    g_dbus_connection_emit_signal(impl_->bus, nullptr, kPath, kInterface, "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                "color-scheme", g_variant_new_uint32(scheme)),
                                  nullptr);
    // Returns only once the signal is written out, so a test that checks the client next does not
    // race the signal.
    g_dbus_connection_flush_sync(impl_->bus, nullptr, nullptr);
}

}  // namespace velto::e2e
