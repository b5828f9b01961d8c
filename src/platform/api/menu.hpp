// The application menu as data: the shell describes it, the backend shows it and reports the
// items chosen as loop events.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/window.hpp"

namespace velto::platform {

enum class MenuAction {
    about,
    services,
    hide,
    hide_others,
    quit,
    close_window,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    toggle_full_screen,
    minimize,
    zoom,
};

struct MenuItem {
    enum class Kind { action, separator };
    Kind kind = Kind::action;
    MenuAction action = MenuAction::about;
    std::string label;
    std::string accelerator;  // GTK accelerator syntax, "<Primary>q"; empty for none

    static MenuItem separator() { return {Kind::separator, MenuAction::about, {}, {}}; }
};

struct Submenu {
    std::string title;
    std::string id;
    std::vector<MenuItem> items;
};

struct MenuBar {
    std::vector<Submenu> submenus;
};

struct AboutInfo {
    std::string product_name;
    std::string version;
    std::optional<WindowIconPixels> icon;  // the logo where the desktop's theme has none
};

}  // namespace velto::platform
