// The context menu of a web view left blank without a web process. The engine builds its
// context menus in the web process, so such a view shows none; this one holds its Reload alone.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

class ReloadMenu {
  public:
    // `reload` runs on the main thread when the user chooses Reload.
    ReloadMenu(GtkWidget* view, std::function<void()> reload);
    ~ReloadMenu();
    ReloadMenu(const ReloadMenu&) = delete;
    ReloadMenu& operator=(const ReloadMenu&) = delete;

    // At the pointer for the mouse button press `event`; at the view's corner when the keyboard
    // asked (no event).
    void pop_up(const GdkEvent* event);

  private:
    static void on_activate(GtkMenuItem*, gpointer self);

    GtkWidget* view_;
    GOwned<GtkWidget> menu_;  // destroyed with this
    std::function<void()> reload_;
};

}  // namespace velto::platform::gtk
