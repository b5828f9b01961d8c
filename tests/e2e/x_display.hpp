// What the end-to-end tests ask of the X server: the windows a process shows, their title,
// size and class, the window manager's close request, and key presses as the keyboard makes them.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::e2e {

struct XWindowInfo {
    unsigned long id = 0;
    std::string title;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

// WM_CLASS: the instance name and the class name, as docks match a window to its entry.
struct XWindowClass {
    std::string instance;
    std::string name;
};

class XDisplay {
  public:
    XDisplay();  // the display in $DISPLAY; throws when there is none
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Mapped top-level windows whose _NET_WM_PID is `pid`.
    std::vector<XWindowInfo> windows_of(pid_t pid);
    // Mapped top-level windows that no window manager handles (override-redirect): popped-up
    // menus, which name no process.
    std::vector<unsigned long> popups();
    // Waits until a mapped window of `pid` has that title.
    std::optional<XWindowInfo> wait_for_window(pid_t pid, const std::string& title,
                                               std::chrono::milliseconds limit);
    // Both parts empty when the window has no WM_CLASS.
    XWindowClass window_class(unsigned long window);
    // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends for the close button.
    void request_close(unsigned long window);
    // Gives `window` the keyboard focus, as a window manager would on a click.
    void focus(unsigned long window);
    // Maps a window of this connection over the whole screen, on top of every other, and
    // gives it the focus; it goes with the connection.
    unsigned long cover_screen();
    // Whether `window` is higher than `other` in the stacking order of the top-level windows.
    bool stacked_above(unsigned long window, unsigned long other);
    // Presses and releases the key of `keysym` with the control key (and shift) held, through
    // the XTest extension, so the toolkit sees a real key press.
    void press_with_control(unsigned long keysym, bool shift = false);
    // Presses and releases the key of `keysym` alone.
    void press(unsigned long keysym);
    // Moves the pointer to the middle of `window` and clicks its first button there.
    void click(unsigned long window);
    // Types `text` key by key: lower-case letters, digits, '.' and '-'; throws on others.
    void type(std::string_view text);

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace velto::e2e
