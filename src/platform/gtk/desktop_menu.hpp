// The application menu as a GtkMenuBar in each window. Items without a meaning on this
// desktop (Services, Hide, Hide Others) are left out, and so is a menu left with no items.
#pragma once

#include <gtk/gtk.h>

#include "platform/api/menu.hpp"
#include "platform/api/window.hpp"

namespace velto::platform::gtk {

class DesktopLoop;

// Chosen items reach the loop as MenuActivated for `window`.
GtkWidget* build_menu_bar(const MenuBar& menu, GtkAccelGroup* accelerators, DesktopLoop& loop,
                          WindowId window);

}  // namespace velto::platform::gtk
