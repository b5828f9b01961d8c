/*
 * Out-of-line releases for GOwned, so that g_owned.hpp stays free of toolkit headers. GUnref picks
 * the release by overload: boxed and plain types use their own free or unref, and anything else
 * falls to the template and g_object_unref through detail::unref_object.
 */
#include "platform/gtk/g_owned.hpp"

#include <gio/gio.h>
#include <glib-object.h>
#include <webkit2/webkit2.h>

namespace velto::platform::gtk {

// Returns the same pointer it was given, now holding one more reference, which lets retain cast it
// back to its own type.
void* detail::ref_object(void* object) {
    return g_object_ref(object);
}

void detail::unref_object(void* object) {
    g_object_unref(object);
}

void GUnref::operator()(GBytes* bytes) const {
    g_bytes_unref(bytes);
}

void GUnref::operator()(GDBusNodeInfo* info) const {
    g_dbus_node_info_unref(info);
}

// A GError has no reference count, so its owner frees it outright.
void GUnref::operator()(GError* error) const {
    g_error_free(error);
}

void GUnref::operator()(GMainContext* context) const {
    g_main_context_unref(context);
}

void GUnref::operator()(GMainLoop* loop) const {
    g_main_loop_unref(loop);
}

void GUnref::operator()(GVariant* variant) const {
    g_variant_unref(variant);
}

void GUnref::operator()(SoupMessageHeaders* headers) const {
    soup_message_headers_unref(headers);
}

// Proxy settings are freed rather than unreferenced.
void GUnref::operator()(WebKitNetworkProxySettings* settings) const {
    webkit_network_proxy_settings_free(settings);
}

void GUnref::operator()(WebKitSecurityOrigin* origin) const {
    webkit_security_origin_unref(origin);
}

void GUnref::operator()(WebKitUserScript* script) const {
    webkit_user_script_unref(script);
}

void GUnref::operator()(char* text) const {
    g_free(text);
}

}  // namespace velto::platform::gtk
