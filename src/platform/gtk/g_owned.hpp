// One owner for every GLib, GTK and WebKit object the backend holds: a transfer-full result
// goes straight into adopt(), a call that takes ownership gets .release() where it is made.
// Free of toolkit headers, so that headers of this folder seen by tests can hold owners; the
// releases themselves are in g_owned.cpp.
#pragma once

#include <memory>

typedef struct _GBytes GBytes;
typedef struct _GDBusNodeInfo GDBusNodeInfo;
typedef struct _GError GError;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GVariant GVariant;
typedef struct _SoupMessageHeaders SoupMessageHeaders;
typedef struct _WebKitNetworkProxySettings WebKitNetworkProxySettings;
typedef struct _WebKitSecurityOrigin WebKitSecurityOrigin;
typedef struct _WebKitUserScript WebKitUserScript;

namespace velto::platform::gtk {

namespace detail {
void* ref_object(void* object);   // g_object_ref
void unref_object(void* object);  // g_object_unref
}  // namespace detail

// Boxed and plain types by their own release, every other type (GObjects, GTK widgets, WebKit
// objects) by g_object_unref.
struct GUnref {
    void operator()(GBytes* bytes) const;
    void operator()(GDBusNodeInfo* info) const;
    void operator()(GError* error) const;
    void operator()(GMainContext* context) const;
    void operator()(GMainLoop* loop) const;
    void operator()(GVariant* variant) const;
    void operator()(SoupMessageHeaders* headers) const;
    void operator()(WebKitNetworkProxySettings* settings) const;
    void operator()(WebKitSecurityOrigin* origin) const;
    void operator()(WebKitUserScript* script) const;
    void operator()(char* text) const;  // g_free
    template <class T>
    void operator()(T* object) const {
        detail::unref_object(object);
    }
};

template <class T>
using GOwned = std::unique_ptr<T, GUnref>;

// Takes over a reference (or allocation) the caller was given.
template <class T>
GOwned<T> adopt(T* full) {
    return GOwned<T>(full);
}

// Takes a new reference of a GObject the caller was lent.
template <class T>
GOwned<T> retain(T* borrowed) {
    return GOwned<T>(static_cast<T*>(detail::ref_object(borrowed)));
}

// For an out-parameter such as GError**: what the call leaves there goes into `owner` at the
// end of the full expression, as in `auto reply = adopt(finish(result, into(error)));`.
template <class T>
class Into {
  public:
    explicit Into(GOwned<T>& owner) : owner_(owner) {}
    ~Into() { owner_.reset(given_); }
    Into(const Into&) = delete;
    Into& operator=(const Into&) = delete;
    operator T**() { return &given_; }  // NOLINT: passed where the call wants T**

  private:
    GOwned<T>& owner_;
    T* given_ = nullptr;
};

template <class T>
Into<T> into(GOwned<T>& owner) {
    return Into<T>(owner);
}

}  // namespace velto::platform::gtk
