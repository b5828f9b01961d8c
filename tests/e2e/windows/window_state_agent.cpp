/*
 * Answers the window-state requests clients send to the root window and records each change of
 * maximized state. The constructor opens a display, looks up the state atoms and starts serve() on
 * a thread; serve() keeps a set of state atoms per window, applies each request to it, writes the
 * set back as the window's _NET_WM_STATE and appends "maximize" or "restore" to a list that
 * requests() copies under the mutex. The destructor stops and joins the thread before closing the
 * display.
 */
#include "window_state_agent.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace velto::e2e {

// After construction only the serving thread uses these, until the destructor closes the display
// after the join.
struct WindowStateAgent::Impl {
    Display* display = nullptr;
    Atom state = 0;
    Atom vertical = 0;
    Atom horizontal = 0;
    std::map<Window, std::set<Atom>> states;
};

namespace {

// Action codes in the first data item of a _NET_WM_STATE client message.
constexpr long kRemove = 0;
constexpr long kAdd = 1;
constexpr long kToggle = 2;

// A window may be gone by the time its state is written; that is no failure of the test.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

WindowStateAgent::WindowStateAgent() : impl_(new Impl) {
    XSetErrorHandler(ignore_x_error);
    impl_->display = XOpenDisplay(nullptr);
    if (impl_->display == nullptr) {
        // A constructor that throws runs no destructor, so impl_ is freed here.
        delete impl_;
        throw std::runtime_error("no X display");
    }
    impl_->state = XInternAtom(impl_->display, "_NET_WM_STATE", False);
    impl_->vertical = XInternAtom(impl_->display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    impl_->horizontal = XInternAtom(impl_->display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    // State messages are sent to the root window with substructure masks; selecting
    // SubstructureNotify delivers them to this connection.
    XSelectInput(impl_->display, DefaultRootWindow(impl_->display), SubstructureNotifyMask);
    XFlush(impl_->display);
    // Started last, once the atoms are set.
    thread_ = std::thread([this] { serve(); });
}

WindowStateAgent::~WindowStateAgent() {
    stopping_ = true;
    thread_.join();
    XCloseDisplay(impl_->display);
    delete impl_;
}

std::vector<std::string> WindowStateAgent::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void WindowStateAgent::serve() {
    auto& agent = *impl_;
    pollfd descriptor{ConnectionNumber(agent.display), POLLIN, 0};
    while (!stopping_) {
        if (XPending(agent.display) == 0) {
            // Waits at most 50 ms for input so stopping_ is seen soon; XPending comes first
            // because Xlib may already hold events the socket no longer shows.
            poll(&descriptor, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(agent.display, &event);
        if (event.type != ClientMessage || event.xclient.message_type != agent.state) {
            continue;
        }
        const auto& message = event.xclient;
        auto& atoms = agent.states[message.window];
        const bool was_maximized = atoms.contains(agent.vertical);
        // Up to two atoms per message, zero meaning none; e.g. toggle on vertical and horizontal
        // for an unmaximized window adds both and records maximize.
        for (const long value : {message.data.l[1], message.data.l[2]}) {
            const auto atom = static_cast<Atom>(value);
            if (atom == 0) {
                continue;
            }
            const long action = message.data.l[0];
            if (action == kAdd || (action == kToggle && !atoms.contains(atom))) {
                atoms.insert(atom);
            } else if (action == kRemove || action == kToggle) {
                atoms.erase(atom);
            }
        }
        // Only the vertical atom decides maximized.
        const bool maximized = atoms.contains(agent.vertical);
        if (maximized != was_maximized) {
            std::lock_guard lock(mutex_);
            requests_.push_back(maximized ? "maximize" : "restore");
        }
        // The set, in atom order, replaces the property as format-32 data.
        std::vector<Atom> property(atoms.begin(), atoms.end());
        XChangeProperty(agent.display, message.window, agent.state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(property.data()),
                        static_cast<int>(property.size()));
        XFlush(agent.display);
    }
}

}  // namespace velto::e2e
