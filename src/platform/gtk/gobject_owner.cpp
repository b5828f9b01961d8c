/*
 * Out-of-line deleter for GObjectOwner, dropping the one reference each owner holds.
 */
#include "platform/gtk/gobject_owner.hpp"

#include <glib-object.h>

namespace velto::platform::gtk {

void GObjectUnref::operator()(void* object) const {
    g_object_unref(object);
}

}  // namespace velto::platform::gtk
