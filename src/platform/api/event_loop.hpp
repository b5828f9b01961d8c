// The native event loop on the process's main thread.
#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "platform/api/menu.hpp"
#include "platform/api/window.hpp"

namespace velto::platform {

struct LoopReady {};
struct WindowCloseRequested {
    WindowId window = 0;
};
struct WindowDestroyed {
    WindowId window = 0;
};
// The theme a window shows changed: the desktop's changed and the window has none of its own.
struct WindowThemeChanged {
    WindowId window = 0;
    Theme theme = Theme::light;
};
struct MenuActivated {
    MenuAction action = MenuAction::about;
    std::optional<WindowId> window;  // the window the menu was used in
};

using PlatformEvent = std::variant<LoopReady, WindowCloseRequested, WindowDestroyed,
                                   WindowThemeChanged, MenuActivated>;

using Task = std::move_only_function<void()>;

class EventLoop {
  public:
    virtual ~EventLoop() = default;

    // Runs on the main thread until quit; LoopReady comes first. An exception thrown by the
    // handler or a posted task stops the loop and is raised again from here once it stopped.
    virtual int run(std::function<void(const PlatformEvent&)> handler) = 0;
    // Ends the loop with that status once the current callback returns.
    virtual void quit(int status) = 0;
    // From any thread; tasks run on the main thread in posting order. False once the loop has
    // ended; tasks still queued then are dropped unrun.
    virtual bool post(Task task) = 0;
    virtual bool is_main_thread() const = 0;
};

// True on the thread the process started with.
bool is_process_main_thread();

}  // namespace velto::platform
