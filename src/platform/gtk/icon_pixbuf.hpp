// The icon the program carries, as the pixbuf its windows and its about panel show.
#pragma once

#include <gtk/gtk.h>

#include "platform/api/window.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

// None when the pixels do not fill the size they claim.
GOwned<GdkPixbuf> icon_pixbuf(const WindowIconPixels& icon);

}  // namespace velto::platform::gtk
