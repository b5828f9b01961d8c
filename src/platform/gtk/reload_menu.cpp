#include "platform/gtk/reload_menu.hpp"

#include <utility>

namespace velto::platform::gtk {

ReloadMenu::ReloadMenu(GtkWidget* view, std::function<void()> reload)
    : view_(view),
      menu_(adopt(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())))),
      reload_(std::move(reload)) {
    // The engine's own label for the item.
    auto* item = gtk_menu_item_new_with_mnemonic("_Reload");
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
    gtk_widget_show_all(menu_.get());
    gtk_menu_attach_to_widget(GTK_MENU(menu_.get()), view_, nullptr);
}

ReloadMenu::~ReloadMenu() {
    gtk_widget_destroy(menu_.get());  // detaches it from the view too
}

void ReloadMenu::pop_up(const GdkEvent* event) {
    if (event != nullptr) {
        gtk_menu_popup_at_pointer(GTK_MENU(menu_.get()), event);
    } else {
        gtk_menu_popup_at_widget(GTK_MENU(menu_.get()), view_, GDK_GRAVITY_NORTH_WEST,
                                 GDK_GRAVITY_NORTH_WEST, nullptr);
        // From the keyboard, Return chooses the item at once.
        gtk_menu_shell_select_first(GTK_MENU_SHELL(menu_.get()), FALSE);
    }
}

void ReloadMenu::on_activate(GtkMenuItem*, gpointer self) {
    static_cast<ReloadMenu*>(self)->reload_();
}

}  // namespace velto::platform::gtk
