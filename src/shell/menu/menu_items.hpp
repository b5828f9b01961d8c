// What the items of the default application menu do.
#pragma once

#include <functional>
#include <string_view>

#include "platform/api/event_loop.hpp"
#include "platform/api/platform.hpp"
#include "shell/windows/window_registry.hpp"

namespace velto {

struct MenuItemTargets {
    platform::Platform& platform;
    const WindowRegistry& windows;
    std::function<void()> quit;  // ends the loop at once: nothing can prevent it
    std::function<void(std::string_view window_label)> request_close;
};

// Main thread. Items that name no window act on the focused one.
void run_menu_item(const platform::MenuActivated& activation, const MenuItemTargets& targets);

}  // namespace velto
