// Ownership of GObjects held as members: one reference, dropped with the owner. Free of
// toolkit headers, so that headers of this folder seen by tests can use it.
#pragma once

#include <memory>

namespace velto::platform::gtk {

struct GObjectUnref {
    void operator()(void* object) const;  // g_object_unref
};

template <class T>
using GObjectOwner = std::unique_ptr<T, GObjectUnref>;

}  // namespace velto::platform::gtk
