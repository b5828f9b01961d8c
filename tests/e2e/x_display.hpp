// What the end-to-end tests ask of the X server: the windows a process shows, their title
// and size, the window manager's close request, and key presses as the keyboard makes them.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velto::e2e {

struct XWindowInfo {
    unsigned long id = 0;
    std::string title;
    int width = 0;
    int height = 0;
    bool mapped = false;
};

class XDisplay {
  public:
    XDisplay();  // the display in $DISPLAY; throws when there is none
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // Mapped top-level windows whose _NET_WM_PID is `pid`.
    std::vector<XWindowInfo> windows_of(pid_t pid);
    // Waits until a mapped window of `pid` has that title.
    std::optional<XWindowInfo> wait_for_window(pid_t pid, const std::string& title,
                                               std::chrono::milliseconds limit);
    // WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager sends for the close button.
    void request_close(unsigned long window);
    // Gives `window` the keyboard focus, as a window manager would on a click.
    void focus(unsigned long window);
    // Presses and releases the key of `keysym` alone, through the XTest extension.
    void press(unsigned long keysym);
    // Presses and releases the key of `keysym` with the control key (and shift) held, through
    // the XTest extension, so the toolkit sees a real key press.
    void press_with_control(unsigned long keysym, bool shift = false);

  private:
    struct Impl;
    Impl* impl_;
};

}  // namespace velto::e2e
