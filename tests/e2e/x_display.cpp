/*
 * Gives the tests their own Xlib connection to the display: finds a process's top-level windows by
 * _NET_WM_PID, reads their titles, sizes, class hints and stacking order, sends the close protocol
 * message, and fakes keys, clicks and a covering window. Every query that reads other clients'
 * windows runs inside a ToleratedXErrors scope, so a window destroyed mid-query fails only that
 * call and is skipped instead of Xlib's default handler ending the test. Atoms are interned once
 * in the constructor and kept in Impl with the connection until the destructor closes it.
 */
#include "x_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velto::e2e {

// Keeps Xlib types out of the header, so including it brings no Xlib macros into the tests.
struct XDisplay::Impl {
    Display* display = nullptr;
    Atom pid_atom = 0;
    Atom protocols = 0;
    Atom delete_window = 0;
    Atom net_wm_name = 0;
    Atom utf8 = 0;
};

namespace {

// Windows of other processes come and go while the helper reads them, so an error about a
// window that has just vanished is normal: while a query runs, Xlib's errors fail the one
// call (which the helper checks) instead of ending the test. The handler is Xlib's only one,
// so it is set for the query and the earlier one put back after it.
class ToleratedXErrors {
  public:
    explicit ToleratedXErrors(Display* display)
        : display_(display), previous_(XSetErrorHandler(ignore)) {}
    ~ToleratedXErrors() {
        XSync(display_, False);  // errors of requests sent in scope arrive here, not later
        XSetErrorHandler(previous_);
    }
    ToleratedXErrors(const ToleratedXErrors&) = delete;
    ToleratedXErrors& operator=(const ToleratedXErrors&) = delete;

  private:
    // Returning 0 drops the error; the request's own call still reports failure, such as
    // XGetWindowAttributes returning 0, which is what the callers check.
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* display_;
    XErrorHandler previous_;
};

// Reads a single 32-bit CARDINAL, as _NET_WM_PID holds, asking for one item and deleting nothing;
// a failed call or no returned data gives nullopt, as does a property that is not exactly one
// 32-bit item.
std::optional<unsigned long> cardinal_property(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (count == 1 && format == 32) {
        // For format 32 Xlib returns each item as a C long, whatever the platform's width, so it
        // is read as unsigned long and not as a 32-bit integer.
        value = *reinterpret_cast<unsigned long*>(data);
    }
    XFree(data);
    return value;
}

// Prefers _NET_WM_NAME as UTF8_STRING, up to 1024 32-bit units (4096 bytes), and falls back to
// WM_NAME through XFetchName; the title is empty when neither can be read.
std::string title_of(Display* display, Window window, Atom net_wm_name, Atom utf8) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        // The data is 8-bit, so count is the byte count, and the title keeps exactly those bytes.
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The top-level windows, bottom to top in the stacking order.
std::vector<Window> top_level_windows(Display* display) {
    // XQueryTree lists the root's children bottom to top; root is passed back in as the returned
    // root and is not used afterwards.
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) {
        // A failed query yields no windows, so the callers then find nothing instead of failing.
        return {};
    }
    std::vector<Window> windows(children, children + count);
    XFree(children);
    return windows;
}

}  // namespace

XDisplay::XDisplay() : impl_(new Impl) {
    impl_->display = XOpenDisplay(nullptr);
    if (impl_->display == nullptr) {
        // A constructor that throws runs no destructor, so Impl is freed here.
        delete impl_;
        throw std::runtime_error("no X display");
    }
    // Interning without only_if_exists makes each atom exist even before any client has set such a
    // property.
    impl_->pid_atom = XInternAtom(impl_->display, "_NET_WM_PID", False);
    impl_->protocols = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
    impl_->delete_window = XInternAtom(impl_->display, "WM_DELETE_WINDOW", False);
    impl_->net_wm_name = XInternAtom(impl_->display, "_NET_WM_NAME", False);
    impl_->utf8 = XInternAtom(impl_->display, "UTF8_STRING", False);
}

XDisplay::~XDisplay() {
    XCloseDisplay(impl_->display);
    delete impl_;
}

std::vector<XWindowInfo> XDisplay::windows_of(pid_t pid) {
    std::vector<XWindowInfo> found;
    const ToleratedXErrors tolerated(impl_->display);
    for (const Window window : top_level_windows(impl_->display)) {
        // The owner check comes first, so windows of other processes cost only one property read.
        const auto owner = cardinal_property(impl_->display, window, impl_->pid_atom);
        if (!owner || *owner != static_cast<unsigned long>(pid)) {
            continue;
        }
        XWindowAttributes attributes{};
        // A window that vanished after the tree query fails here and is left out, so each entry is
        // read whole or not at all.
        if (XGetWindowAttributes(impl_->display, window, &attributes) == 0) {
            continue;
        }
        // mapped is true only for a viewable window, which wait_for_window requires.
        found.push_back({window, title_of(impl_->display, window, impl_->net_wm_name, impl_->utf8),
                         attributes.width, attributes.height, attributes.map_state == IsViewable});
    }
    return found;
}

// Override-redirect windows carry no process id, so every viewable one on the display is returned,
// whatever its client.
std::vector<unsigned long> XDisplay::popups() {
    std::vector<unsigned long> found;
    const ToleratedXErrors tolerated(impl_->display);
    for (const Window window : top_level_windows(impl_->display)) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(impl_->display, window, &attributes) != 0 &&
            attributes.override_redirect && attributes.map_state == IsViewable) {
            found.push_back(window);
        }
    }
    return found;
}

// Polls every 50 ms until the deadline, so a 60 second limit means up to about 1200 looks; each
// look runs its own tolerated windows_of, and nullopt means no viewable window ever had exactly
// that title.
std::optional<XWindowInfo> XDisplay::wait_for_window(pid_t pid, const std::string& title,
                                                     std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& window : windows_of(pid)) {
            if (window.mapped && window.title == title) {
                return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

XWindowClass XDisplay::window_class(unsigned long window) {
    const ToleratedXErrors tolerated(impl_->display);
    XClassHint hint{};
    // A zero return means no WM_CLASS, and both parts then stay empty.
    if (XGetClassHint(impl_->display, window, &hint) == 0) {
        return {};
    }
    XWindowClass found{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return found;
}

// Builds the ICCCM close message: type WM_PROTOCOLS, WM_DELETE_WINDOW in the first long and the
// time in the second, sent to the window with an empty event mask so that it goes to the window's
// own client.
void XDisplay::request_close(unsigned long window) {
    const ToleratedXErrors tolerated(impl_->display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = impl_->protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(impl_->delete_window);
    event.xclient.data.l[1] = CurrentTime;
    // Nothing flushes here; the tolerated scope's XSync sends the message, and an error about a
    // window already gone is dropped there.
    XSendEvent(impl_->display, window, False, NoEventMask, &event);
}

void XDisplay::focus(unsigned long window) {
    XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
    // The sync sets the focus before any key press that follows is faked.
    XSync(impl_->display, False);
}

unsigned long XDisplay::cover_screen() {
    auto* display = impl_->display;
    const int screen = DefaultScreen(display);
    // Borderless and as large as the screen; X destroys a connection's windows when it closes,
    // which is why the cover goes with this object.
    const Window cover =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                            static_cast<unsigned int>(DisplayWidth(display, screen)),
                            static_cast<unsigned int>(DisplayHeight(display, screen)), 0, 0, 0);
    // With no window manager, raising on map puts the cover at the top of the stacking order.
    XMapRaised(display, cover);
    XSync(display, False);
    focus(cover);
    return cover;
}

bool XDisplay::stacked_above(unsigned long window, unsigned long other) {
    const ToleratedXErrors tolerated(impl_->display);
    const auto stack = top_level_windows(impl_->display);
    const auto window_at = std::ranges::find(stack, window);
    const auto other_at = std::ranges::find(stack, other);
    // The stack runs bottom to top, so a later position is higher: for the stack {a, b, c},
    // stacked_above(c, a) is true, and it is false when either window is missing.
    return window_at != stack.end() && other_at != stack.end() && window_at > other_at;
}

void XDisplay::press_with_control(unsigned long keysym, bool shift) {
    auto* display = impl_->display;
    const auto key = [display](KeySym symbol, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False,
                          CurrentTime);
    };
    // Modifiers go down before the key and come up after it in reverse order, so the toolkit sees
    // Control (and Shift) held during the key.
    key(XK_Control_L, true);
    if (shift) {
        key(XK_Shift_L, true);
    }
    key(keysym, true);
    key(keysym, false);
    if (shift) {
        key(XK_Shift_L, false);
    }
    key(XK_Control_L, false);
    // The sync makes every faked event reach the server before the call returns.
    XSync(display, False);
}

void XDisplay::press(unsigned long keysym) {
    auto* display = impl_->display;
    const auto code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void XDisplay::click(unsigned long window) {
    const ToleratedXErrors tolerated(impl_->display);
    auto* display = impl_->display;
    XWindowAttributes attributes{};
    // A window that is gone is left unclicked.
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return;
    }
    // The pointer is placed relative to the window, at its middle: a 1600 by 900 window is clicked
    // at (800, 450).
    XWarpPointer(display, None, window, 0, 0, 0, 0, attributes.width / 2, attributes.height / 2);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XDisplay::type(std::string_view text) {
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!plain && c != '.' && c != '-') {
            // Throws at the first character outside the supported set, after typing the ones
            // before it.
            throw std::invalid_argument("no key typed for this character");
        }
        // Latin-1 keysyms are the characters themselves.
        press(c == '.' ? XK_period : c == '-' ? XK_minus : static_cast<unsigned long>(c));
    }
}

}  // namespace velto::e2e
