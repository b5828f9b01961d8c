// The MainLoop's events: ready, close requests, destroyed windows, menu items, and exit.
#include <array>
#include <utility>

#include "shell/shell.hpp"
#include "shell/windows/window_from_settings.hpp"
#include "support/fatal_error.hpp"

namespace velto {

namespace {

// Event names that pages listen for: a close-requested listener holds a close back, and
// theme-changed carries "dark" or "light".
constexpr std::string_view kCloseRequested = "velto://close-requested";
constexpr std::string_view kThemeChanged = "velto://theme-changed";

// Merges the lambdas into one visitor, so std::visit calls the lambda for whichever PlatformEvent
// alternative is held.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

// Blocks until the loop quits; the ExitEvent with that status reaches the plug-ins before any
// handle table is cleared.
int Shell::run_loop() {
    const int status = platform_.loop().run(
        [this](const platform::PlatformEvent& event) { handle_platform_event(event); });
    broadcast(ExitEvent{status});
    clear_handle_tables();
    return status;
}

void Shell::handle_platform_event(const platform::PlatformEvent& event) {
    std::visit(
        Overloaded{
            [this](const platform::LoopReady&) { on_ready(); },
            [this](const platform::WindowCloseRequested& e) { on_close_requested(e.window); },
            [this](const platform::WindowDestroyed& e) { on_window_destroyed(e.window); },
            [this](const platform::WindowThemeChanged& e) { on_theme_changed(e); },
            [this](const platform::MenuActivated& e) { on_menu(e); },
        },
        event);
}

void Shell::on_ready() {
    // exchange returns the previous value, so only the first LoopReady creates windows and
    // broadcasts ReadyEvent; any later one is ignored.
    if (std::exchange(ready_seen_, true)) {
        return;
    }
    try {
        // A window that fails to be created becomes a FatalError thrown out of the loop's
        // callback, and ReadyEvent is then never broadcast.
        create_configured_windows();
    } catch (const std::exception& error) {
        throw FatalError(std::string("Failed to setup app: ") + error.what());
    }
    broadcast(ReadyEvent{});
}

void Shell::create_configured_windows() {
    for (const auto& settings : inputs_.windows) {
        // Windows configured with create false are skipped; the first failure stops the remaining
        // ones from being made.
        if (!settings.create) {
            continue;
        }
        auto request = window_request_from_settings(settings, inputs_.default_window_icon);
        if (auto created = create_window(std::move(request)); !created) {
            throw std::runtime_error(created.error().message);
        }
    }
}

void Shell::on_close_requested(platform::WindowId id) {
    // Ids the shell has no label for are ignored.
    const auto label = label_of(id);
    if (!label) {
        return;
    }
    // Plug-ins hear of the request before the close is decided.
    broadcast(WindowCloseRequestedEvent{*label});
    request_window_close(*label);
}

// Listeners of `event` for the window `label` among the window's own pages: what happens to a
// window is its own pages' business, whatever target a listener of another window chose.
std::vector<EventRecipients> Shell::own_page_listeners(std::string_view label,
                                                       std::string_view event) {
    std::vector<std::string> own_webviews;
    {
        auto windows = windows_.lock();
        const auto found = windows->find(label);
        if (found == windows->end()) {
            return {};
        }
        // Copied under the lock, so the lock is released before the listeners are queried.
        own_webviews = found->second.webview_labels;
    }
    auto recipients = listeners_.recipients(event, EventTarget::window(std::string(label)));
    // Keeps only groups whose web-view belongs to this window: a listener in another window's
    // web-view that targets this window is dropped.
    std::erase_if(recipients, [&](const EventRecipients& group) {
        return std::ranges::find(own_webviews, group.webview_label) == own_webviews.end();
    });
    return recipients;
}

void Shell::request_window_close(std::string_view label) {
    // A page of that window that listens decides itself; the close is held back.
    if (!windows_.lock()->contains(label)) {
        return;
    }
    const auto recipients = own_page_listeners(label, kCloseRequested);
    // With no listening page of its own the window is destroyed at once; otherwise the event goes
    // out without a payload and the close waits on the page.
    if (recipients.empty()) {
        destroy_window(label);
        return;
    }
    deliver(recipients, kCloseRequested, nullptr);
}

void Shell::on_window_destroyed(platform::WindowId id) {
    const auto label = label_of(id);
    if (!label) {
        return;
    }
    forget_window(*label);
}

void Shell::on_theme_changed(const platform::WindowThemeChanged& change) {
    if (const auto label = label_of(change.window)) {
        // Only the window's own pages hear the new theme.
        deliver(own_page_listeners(*label, kThemeChanged), kThemeChanged,
                change.theme == platform::Theme::dark ? "dark" : "light");
    }
}

void Shell::raise_exit_request(std::optional<int> status) {
    // Copies of the event share one prevented flag through the shared pointer, so prevent_exit
    // called by any hook is seen here.
    const ExitRequestedEvent request(status);
    broadcast(request);
    if (!request.exit_prevented()) {
        // A request without a status quits with 0.
        quit_loop(status.value_or(0));
    }
}

void Shell::quit_loop(int status) {
    // Answers given before the quit still go out, as they did when each went at once.
    flush_all_answers();
    platform_.loop().quit(status);
}

void Shell::broadcast(const LoopEvent& event) {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        // Plug-ins without a loop_event hook are skipped.
        if (entry.plugin.hooks.loop_event) {
            entry.plugin.hooks.loop_event(handle(), event);
        }
    }
}

void Shell::clear_handle_tables() {
    global_handles_.clear();
    // The tables are gathered under each lock and cleared only after both locks are released.
    std::vector<std::shared_ptr<HandleTable>> tables;
    {
        auto windows = windows_.lock();
        for (const auto& [label, record] : *windows) {
            tables.push_back(record.handles);
        }
    }
    {
        auto webviews = webviews_.lock();
        for (const auto& [label, record] : *webviews) {
            tables.push_back(record.handles);
        }
    }
    for (const auto& table : tables) {
        table->clear();
    }
}

std::optional<std::string> Shell::label_of(platform::WindowId id) const {
    const auto found = labels_by_id_.find(id);
    if (found == labels_by_id_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> Shell::focused_window_label() const {
    // Returns the first focused window in native_windows_ order, or nothing when no window has
    // focus.
    for (const auto& [label, window] : native_windows_) {
        if (window->is_focused()) {
            return label;
        }
    }
    return std::nullopt;
}

}  // namespace velto
