// The window group: registry listing, creation, state queries, the maximize toggle, the dock
// badge, and the ungranted changes the handler knows by name.
#include "shell/commands/command_arguments.hpp"
#include "shell/window_commands/answer_forms.hpp"
#include "shell/window_commands/argument_forms.hpp"
#include "shell/window_commands/badge_text.hpp"
#include "shell/window_commands/command_table.hpp"
#include "shell/window_commands/main_thread_access.hpp"
#include "shell/window_commands/window_creation.hpp"

namespace velto {

namespace {

using platform::Window;

// Lists the window labels straight from the registry, without going to the main thread, since the
// registries may be read from any thread.
CommandOutcome get_all_windows(const Invocation& invocation) {
    AnswerValue labels = AnswerValue::array();
    // The labels are moved out of the returned vector, a temporary that the loop owns.
    for (auto& label : invocation.shell.window_labels()) {
        labels.push_back(std::move(label));
    }
    return labels;
}

// One handler per boolean getter of Window, chosen by the member pointer given in the table. Each
// asks the target window on the main thread and answers true or false.
template <bool (Window::*State)() const>
CommandOutcome window_state(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return (window.*State)(); });
}

// Inner and outer size share this body; only the getter passed in differs.
template <platform::PhysicalSize (Window::*Read)() const>
CommandOutcome window_size(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return size_form((window.*Read)()); });
}

// Answered as position_form's {x, y} object; inner and outer positions differ only in the getter
// passed in.
template <platform::PhysicalPosition (Window::*Read)() const>
CommandOutcome window_position(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return position_form((window.*Read)()); });
}

// Parameterless changes such as show or minimize are posted and answered null without waiting, so
// a window that has gone by then is skipped.
template <void (Window::*Change)()>
CommandOutcome window_change(const Invocation& invocation) {
    return change_window(invocation, [](Window& window) { (window.*Change)(); });
}

// Answered as a bare JSON number.
CommandOutcome scale_factor(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return window.scale_factor(); });
}

// Answered as a JSON string.
CommandOutcome title(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return window.title(); });
}

CommandOutcome theme(const Invocation& invocation) {
    return query_window(invocation, [](Window& window) { return theme_form(window.theme()); });
}

// Null when the platform reports no monitor for the window.
CommandOutcome current_monitor(const Invocation& invocation) {
    return query_window(
        invocation, [](Window& window) { return optional_monitor_form(window.current_monitor()); });
}

// The target window is looked up only so that an unknown label fails with window not found; the
// answer comes from the desktop, not from the window.
CommandOutcome primary_monitor(const Invocation& invocation) {
    return query_desktop(invocation, [](platform::Platform& desktop) {
        return optional_monitor_form(desktop.primary_monitor());
    });
}

CommandOutcome available_monitors(const Invocation& invocation) {
    return query_desktop(
        invocation, [](platform::Platform& desktop) { return monitors_form(desktop.monitors()); });
}

// The label's type is checked first, so a bad label is reported before any coordinate error;
// query_desktop resolves the label again.
CommandOutcome monitor_from_point(const Invocation& invocation) {
    if (auto label = read_label_argument(invocation); !label) {
        return std::unexpected(label.error());
    }
    // Both coordinates are required and take any JSON number, fractions included.
    auto x = required_argument(invocation, "x", json_to_number);
    if (!x) {
        return std::unexpected(x.error());
    }
    auto y = required_argument(invocation, "y", json_to_number);
    if (!y) {
        return std::unexpected(y.error());
    }
    return query_desktop(invocation, [x = *x, y = *y](platform::Platform& desktop) {
        return optional_monitor_form(desktop.monitor_from_point(x, y));
    });
}

// Asked of the platform; the target window only has to exist.
CommandOutcome cursor_position(const Invocation& invocation) {
    return query_desktop(invocation, [](platform::Platform& desktop) {
        return cursor_form(desktop.cursor_position());
    });
}

// Maximizes a window, or restores it when it is maximized.
CommandOutcome toggle_maximized(const Invocation& invocation) {
    // The state is read first, and the change is then posted as a separate message to the main
    // thread.
    auto maximized = query_window(invocation, [](Window& window) { return window.is_maximized(); });
    if (!maximized) {
        // A failed read, such as an unknown label, is answered as it is.
        return maximized;
    }
    // Decided on the state as read: true posts unmaximize, false posts maximize.
    return change_window(invocation, [was_maximized = maximized->get<bool>()](Window& window) {
        was_maximized ? window.unmaximize() : window.maximize();
    });
}

// The double click on a drag region: a window that is not resizable is left alone.
CommandOutcome internal_toggle_maximize(const Invocation& invocation) {
    // Read first, because a window that cannot be resized does not toggle.
    auto resizable = query_window(invocation, [](Window& window) { return window.is_resizable(); });
    if (!resizable) {
        return resizable;
    }
    // A window that is not resizable is answered null, as a change would be, and nothing is
    // posted.
    if (!resizable->get<bool>()) {
        return AnswerValue(nullptr);
    }
    // toggle_maximized resolves the label again and reads the maximized state itself.
    return toggle_maximized(invocation);
}

// The badge belongs to the application: the target window only carries the request.
CommandOutcome set_dock_badge(const Invocation& invocation, std::optional<std::string> text) {
    // The label is resolved only so that an unknown window is refused; it is not passed on.
    auto label = resolve_target_window(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    const ShellHandle shell = invocation.shell;
    // A text of none reaches the platform as none, which clears the badge.
    auto posted = shell.run_on_main_thread([shell, text = std::move(text)]() mutable {
        shell.platform().set_badge_label(std::move(text));
    });
    if (!posted) {
        return std::unexpected(runtime_error(posted.error().message));
    }
    return AnswerValue(nullptr);
}

CommandOutcome set_badge_count(const Invocation& invocation) {
    // The label's type is checked before the value, so errors come in that order; the window's
    // existence is checked in set_dock_badge.
    if (auto label = read_label_argument(invocation); !label) {
        return std::unexpected(label.error());
    }
    // An absent or null value gives none and clears the badge; a fraction such as 2.5 is refused
    // by json_to_i64.
    auto count = optional_argument(invocation, "value", json_to_i64);
    if (!count) {
        return std::unexpected(count.error());
    }
    return set_dock_badge(invocation, badge_text_for_count(*count));
}

CommandOutcome set_badge_label(const Invocation& invocation) {
    if (auto label = read_label_argument(invocation); !label) {
        return std::unexpected(label.error());
    }
    // Unlike the count, the text is passed on as given, so an empty string is not turned into
    // none.
    auto text = optional_argument(invocation, "value", json_to_string);
    if (!text) {
        return std::unexpected(text.error());
    }
    return set_dock_badge(invocation, std::move(*text));
}

CommandOutcome set_fullscreen(const Invocation& invocation) {
    // A required boolean; a number such as 1 is refused by json_to_bool.
    auto value = required_argument(invocation, "value", json_to_bool);
    if (!value) {
        return std::unexpected(value.error());
    }
    return change_window(invocation,
                         [value = *value](Window& window) { window.set_fullscreen(value); });
}

CommandOutcome set_title(const Invocation& invocation) {
    // The title is moved into the posted change, which runs later on the main thread.
    auto value = required_argument(invocation, "value", json_to_string);
    if (!value) {
        return std::unexpected(value.error());
    }
    return change_window(invocation,
                         [value = std::move(*value)](Window& window) { window.set_title(value); });
}

// "close" gives the window's pages their say; "destroy" does not.
template <void (ShellHandle::*End)(std::string_view) const>
CommandOutcome end_window(const Invocation& invocation) {
    // Resolved here so that an unknown label fails at once; the close or destroy itself runs later
    // on the main thread.
    auto label = resolve_target_window(invocation);
    if (!label) {
        return std::unexpected(label.error());
    }
    const ShellHandle shell = invocation.shell;
    // Posted rather than run here, and answered null without waiting for the window to go.
    auto posted =
        shell.run_on_main_thread([shell, label = std::move(*label)] { (shell.*End)(label); });
    if (!posted) {
        return std::unexpected(runtime_error(posted.error().message));
    }
    return AnswerValue(nullptr);
}

}  // namespace

// Built once on the first call; C++ runs a function-local static's initializer only once, even
// with concurrent callers.
const CommandTable& window_command_table() {
    static const CommandTable table = [] {
        // The real handlers are listed first; add_unbuilt_commands then fills in only the names
        // missing from this list.
        CommandTable commands{
            {"get_all_windows", get_all_windows},
            {"create", window_create_command},
            {"internal_toggle_maximize", internal_toggle_maximize},
            {"toggle_maximize", toggle_maximized},
            {"set_badge_count", set_badge_count},
            {"set_badge_label", set_badge_label},
            {"inner_size", window_size<&Window::inner_size>},
            {"outer_size", window_size<&Window::outer_size>},
            {"inner_position", window_position<&Window::inner_position>},
            {"outer_position", window_position<&Window::outer_position>},
            {"scale_factor", scale_factor},
            {"title", title},
            {"theme", theme},
            {"is_fullscreen", window_state<&Window::is_fullscreen>},
            {"is_minimized", window_state<&Window::is_minimized>},
            {"is_maximized", window_state<&Window::is_maximized>},
            {"is_focused", window_state<&Window::is_focused>},
            {"is_decorated", window_state<&Window::is_decorated>},
            {"is_resizable", window_state<&Window::is_resizable>},
            {"is_maximizable", window_state<&Window::is_maximizable>},
            {"is_minimizable", window_state<&Window::is_minimizable>},
            {"is_closable", window_state<&Window::is_closable>},
            {"is_visible", window_state<&Window::is_visible>},
            {"is_enabled", window_state<&Window::is_enabled>},
            {"is_always_on_top", window_state<&Window::is_always_on_top>},
            {"current_monitor", current_monitor},
            {"primary_monitor", primary_monitor},
            {"available_monitors", available_monitors},
            {"monitor_from_point", monitor_from_point},
            {"cursor_position", cursor_position},
            {"show", window_change<&Window::show>},
            {"set_focus", window_change<&Window::focus>},
            {"hide", window_change<&Window::hide>},
            {"maximize", window_change<&Window::maximize>},
            {"unmaximize", window_change<&Window::unmaximize>},
            {"minimize", window_change<&Window::minimize>},
            {"set_fullscreen", set_fullscreen},
            {"set_title", set_title},
            {"close", end_window<&ShellHandle::request_window_close>},
            {"destroy", end_window<&ShellHandle::destroy_window>},
        };
        // Every remaining core:window name answers not part of this build, except
        // set_overlay_icon, which stays unknown to the handler.
        add_unbuilt_commands(commands, "core:window", "set_overlay_icon");
        return commands;
    }();
    return table;
}

}  // namespace velto
