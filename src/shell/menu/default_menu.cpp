/*
 * Builds the default menu bar: an application submenu named after the product, then File, Edit,
 * View, Window and Help, each with an id and items of standard actions, most of them with
 * accelerator strings.
 */
#include "shell/menu/default_menu.hpp"

#include <string>

namespace velto {

namespace {

using platform::MenuAction;
using platform::MenuItem;

// The accelerator defaults to empty, as for Services and Zoom.
MenuItem item(MenuAction action, std::string label, std::string accelerator = {}) {
    return {MenuItem::Kind::action, action, std::move(label), std::move(accelerator)};
}

}  // namespace

platform::MenuBar default_application_menu(std::string_view product_name) {
    // Copied once so it can be joined into labels, e.g. "Quit " + "Notes" gives "Quit Notes".
    const std::string name(product_name);
    // Window and Help take their ids from the header constants rather than literals; Help starts
    // with no items.
    return platform::MenuBar{{
        {name,
         "menu-app",
         {item(MenuAction::about, "About " + name), MenuItem::separator(),
          item(MenuAction::services, "Services"), MenuItem::separator(),
          item(MenuAction::hide, "Hide " + name, "<Primary>h"),
          item(MenuAction::hide_others, "Hide Others", "<Primary><Alt>h"), MenuItem::separator(),
          item(MenuAction::quit, "Quit " + name, "<Primary>q")}},
        {"File", "menu-file", {item(MenuAction::close_window, "Close Window", "<Primary>w")}},
        {"Edit",
         "menu-edit",
         {item(MenuAction::undo, "Undo", "<Primary>z"),
          item(MenuAction::redo, "Redo", "<Primary><Shift>z"), MenuItem::separator(),
          item(MenuAction::cut, "Cut", "<Primary>x"), item(MenuAction::copy, "Copy", "<Primary>c"),
          item(MenuAction::paste, "Paste", "<Primary>v"),
          item(MenuAction::select_all, "Select All", "<Primary>a")}},
        {"View", "menu-view", {item(MenuAction::toggle_full_screen, "Toggle Full Screen", "F11")}},
        {"Window",
         std::string(kWindowMenuId),
         {item(MenuAction::minimize, "Minimize", "<Primary>m"), item(MenuAction::zoom, "Zoom"),
          MenuItem::separator(), item(MenuAction::close_window, "Close Window")}},
        {"Help", std::string(kHelpMenuId), {}},
    }};
}

}  // namespace velto
