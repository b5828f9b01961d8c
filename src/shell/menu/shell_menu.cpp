// What the items of the default application menu do.
#include <functional>
#include <map>

#include "shell/shell.hpp"

namespace velto {

namespace {

using platform::EditingCommand;
using platform::MenuAction;

// Each editing menu action and the web-view command it sends.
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

constexpr std::array<std::pair<MenuAction, WindowAction>, 3> kWindowActions{{
    {MenuAction::toggle_full_screen, toggle_full_screen},
    {MenuAction::minimize, [](platform::Window& window) { window.minimize(); }},
    {MenuAction::zoom, zoom},
}};

}  // namespace

// Follows the same order as run_menu_item, but uses the shell's own maps and quit_loop, and a
// close also broadcasts WindowCloseRequestedEvent.
void Shell::on_menu(const platform::MenuActivated& activation) {
    switch (activation.action) {
        case MenuAction::quit:
            // Ends the application directly: nothing can prevent it.
            quit_loop(0);
            return;
        case MenuAction::about:
            platform_.show_about();
            return;
        case MenuAction::services:
        case MenuAction::hide:
        case MenuAction::hide_others:
            return;
        default:
            break;
    }
    // The window named by the activation, else the focused one; an unknown id or no focused window
    // does nothing.
    const auto label = activation.window ? label_of(*activation.window) : focused_window_label();
    if (!label) {
        return;
    }
    if (activation.action == MenuAction::close_window) {
        // A menu close is broadcast like a native close request before the close is decided.
        broadcast(WindowCloseRequestedEvent{*label});
        request_window_close(*label);
        return;
    }
    for (const auto& [action, command] : kEditingCommands) {
        if (action != activation.action) {
            continue;
        }
        std::vector<std::string> webview_labels;
        // Labels are copied under the lock so the native calls run after it is released; a label
        // missing from windows_ yields no web-views.
        if (auto windows = windows_.lock(); windows->contains(*label)) {
            webview_labels = windows->find(*label)->second.webview_labels;
        }
        for (const auto& webview : webview_labels) {
            // Web-views without a native entry are skipped.
            if (const auto found = native_webviews_.find(webview);
                found != native_webviews_.end()) {
                found->second->execute_editing_command(command);
            }
        }
        return;
    }
    // Window actions need a native window; a label without one ends here.
    const auto window = native_windows_.find(*label);
    if (window == native_windows_.end()) {
        return;
    }
    for (const auto& [action, run] : kWindowActions) {
        // An action with no entry in either table does nothing.
        if (action == activation.action) {
            run(*window->second);
        }
    }
}

}  // namespace velto
