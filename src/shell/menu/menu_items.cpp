/*
 * Carries out a default-menu activation through the targets: quit, about and three no-ops first,
 * then actions on the named or focused window. Editing actions go to every native web-view of that
 * window and full screen, minimize and zoom to its native window, each found through a lookup
 * table. Windows are reached only through the WindowRegistry, while quitting and closing go
 * through the two callbacks.
 */
#include "shell/menu/menu_items.hpp"

#include <array>
#include <utility>

namespace velto {

namespace {

using platform::EditingCommand;
using platform::MenuAction;

// Each editing menu action and the web-view command it runs.
constexpr std::array<std::pair<MenuAction, EditingCommand>, 6> kEditingCommands{{
    {MenuAction::undo, EditingCommand::undo},
    {MenuAction::redo, EditingCommand::redo},
    {MenuAction::cut, EditingCommand::cut},
    {MenuAction::copy, EditingCommand::copy},
    {MenuAction::paste, EditingCommand::paste},
    {MenuAction::select_all, EditingCommand::select_all},
}};

void toggle_full_screen(platform::Window& window) {
    window.set_fullscreen(!window.is_fullscreen());
}

void zoom(platform::Window& window) {
    if (window.is_maximized()) {
        window.unmaximize();
    } else {
        window.maximize();
    }
}

using WindowAction = void (*)(platform::Window&);

// Plain function pointers; the minimize lambda converts to one because it captures nothing.
constexpr std::array<std::pair<MenuAction, WindowAction>, 3> kWindowActions{{
    {MenuAction::toggle_full_screen, toggle_full_screen},
    {MenuAction::minimize, [](platform::Window& window) { window.minimize(); }},
    {MenuAction::zoom, zoom},
}};

}  // namespace

void run_menu_item(const platform::MenuActivated& activation, const MenuItemTargets& targets) {
    switch (activation.action) {
        case MenuAction::quit:
            targets.quit();
            return;
        case MenuAction::about:
            targets.platform.show_about();
            return;
        case MenuAction::services:
        case MenuAction::hide:
        // Services, Hide and Hide Others do nothing here.
        case MenuAction::hide_others:
            return;
        default:
            break;
    }
    const auto& windows = targets.windows;
    // An activation that names a window uses it; an unknown id, or no focused window, ends with
    // nothing done.
    const auto label =
        activation.window ? windows.label_of(*activation.window) : windows.focused_label();
    if (!label) {
        return;
    }
    if (activation.action == MenuAction::close_window) {
        targets.request_close(*label);
        return;
    }
    for (const auto& [action, command] : kEditingCommands) {
        if (action != activation.action) {
            continue;
        }
        for (const auto& webview : windows.webview_labels_of(*label)) {
            // Web-views without a native counterpart are skipped.
            if (auto* native = windows.native_webview(webview)) {
                native->execute_editing_command(command);
            }
        }
        return;
    }
    auto* window = windows.native_window(*label);
    if (window == nullptr) {
        return;
    }
    // An action in neither table matches nothing here, and nothing runs.
    for (const auto& [action, run] : kWindowActions) {
        if (action == activation.action) {
            run(*window);
        }
    }
}

}  // namespace velto
