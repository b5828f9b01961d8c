/*
 * Turns the platform's MenuBar into a GTK menu bar for one window. build_menu_bar filters each
 * submenu through shown_items, skips any submenu left empty, and builds each remaining item with
 * build_item. build_item wires the item's activate signal to a heap Activation holding the loop,
 * action and window, and on_activate hands that on as MenuActivated through the loop's dispatch.
 * Shortcuts go into the accelerator group the caller passes, which is also set on each submenu.
 */
#include "platform/gtk/desktop_menu.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/gtk/desktop_loop.hpp"

namespace velto::platform::gtk {

namespace {

constexpr std::array kUnsupported{MenuAction::services, MenuAction::hide, MenuAction::hide_others};

struct Activation {
    DesktopLoop& loop;
    MenuAction action;
    WindowId window;
};

bool supported(const MenuItem& item) {
    // Separators always pass; kUnsupported lists only actions.
    return item.kind == MenuItem::Kind::separator ||
           std::ranges::find(kUnsupported, item.action) == kUnsupported.end();
}

// Drops what this desktop lacks, then separators left leading, trailing or doubled.
std::vector<MenuItem> shown_items(const std::vector<MenuItem>& items) {
    std::vector<MenuItem> shown;
    for (const auto& item : items) {
        if (!supported(item)) {
            continue;
        }
        const bool separator = item.kind == MenuItem::Kind::separator;
        // Removal comes before this check, so a separator doubled by a dropped item also
        // collapses: [separator, Cut, separator, Hide, separator, Copy, separator] keeps Cut, one
        // separator and Copy, and the loop below drops the trailing separator.
        if (separator && (shown.empty() || shown.back().kind == MenuItem::Kind::separator)) {
            continue;
        }
        shown.push_back(item);
    }
    while (!shown.empty() && shown.back().kind == MenuItem::Kind::separator) {
        shown.pop_back();
    }
    return shown;
}

void on_activate(GtkMenuItem*, gpointer data) {
    const auto& activation = *static_cast<Activation*>(data);
    activation.loop.dispatch(MenuActivated{activation.action, activation.window});
}

GtkWidget* build_item(const MenuItem& item, GtkAccelGroup* accelerators, DesktopLoop& loop,
                      WindowId window) {
    if (item.kind == MenuItem::Kind::separator) {
        return gtk_separator_menu_item_new();
    }
    auto* widget = gtk_menu_item_new_with_label(item.label.c_str());
    // Each item gets its own Activation, freed by the destroy notify once the handler is
    // disconnected, as when the widget goes.
    g_signal_connect_data(
        widget, "activate", G_CALLBACK(on_activate), new Activation{loop, item.action, window},
        [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
        static_cast<GConnectFlags>(0));
    if (!item.accelerator.empty()) {
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accelerator_parse(item.accelerator.c_str(), &key, &modifiers);
        // An accelerator string GTK cannot parse leaves key at 0; the item is then added without a
        // shortcut rather than failing.
        if (key != 0) {
            gtk_widget_add_accelerator(widget, "activate", accelerators, key, modifiers,
                                       GTK_ACCEL_VISIBLE);
        }
    }
    return widget;
}

}  // namespace

GtkWidget* build_menu_bar(const MenuBar& menu, GtkAccelGroup* accelerators, DesktopLoop& loop,
                          WindowId window) {
    auto* bar = gtk_menu_bar_new();
    for (const auto& submenu : menu.submenus) {
        const auto shown = shown_items(submenu.items);
        // A title that opens an empty menu looks broken (Help, whose search GTK lacks).
        if (shown.empty()) {
            continue;
        }
        auto* title = gtk_menu_item_new_with_label(submenu.title.c_str());
        auto* items = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(items), accelerators);
        for (const auto& item : shown) {
            gtk_menu_shell_append(GTK_MENU_SHELL(items),
                                  build_item(item, accelerators, loop, window));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), items);
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    }
    return bar;
}

}  // namespace velto::platform::gtk
