// One owner for every GLib, GTK and WebKit object the backend holds: a transfer-full result
// goes straight into adopt(), a call that takes ownership gets .release() where it is made.
#pragma once

#include <memory>

#include <glib-object.h>
#include <webkit2/webkit2.h>

namespace velto::platform::gtk {

template <class T>
struct GUnref {
    void operator()(T* object) const { g_object_unref(object); }
};
template <>
struct GUnref<GBytes> {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
template <>
struct GUnref<GError> {
    void operator()(GError* error) const { g_error_free(error); }
};
template <>
struct GUnref<GVariant> {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
template <>
struct GUnref<SoupMessageHeaders> {
    void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
};
template <>
struct GUnref<WebKitSecurityOrigin> {
    void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};
template <>
struct GUnref<WebKitUserScript> {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
template <>
struct GUnref<char> {
    void operator()(char* text) const { g_free(text); }
};

template <class T>
using GOwned = std::unique_ptr<T, GUnref<T>>;

// Takes over a reference (or allocation) the caller was given.
template <class T>
GOwned<T> adopt(T* full) {
    return GOwned<T>(full);
}

// Takes a new reference of a GObject the caller was lent.
template <class T>
GOwned<T> retain(T* borrowed) {
    return GOwned<T>(static_cast<T*>(g_object_ref(borrowed)));
}

}  // namespace velto::platform::gtk
