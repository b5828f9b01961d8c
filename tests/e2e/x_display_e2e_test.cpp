// The X helper of the end-to-end tests against windows that vanish while it reads them, as the
// windows of a restarting program do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "x_display.hpp"

// After the test framework: Xlib's macros (None, Bool) would rename parts of it.
#include <X11/Xlib.h>

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

// A second client of the display, as the program under test is.
class OtherClient {
  public:
    OtherClient() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            throw std::runtime_error("no X display");
        }
    }
    ~OtherClient() { XCloseDisplay(display_); }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    // A top-level window that claims to belong to this process.
    Window create_window() {
        const Window window =
            XCreateSimpleWindow(display_, XDefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
        const long pid = getpid();
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False),
                        XInternAtom(display_, "CARDINAL", False), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XMapWindow(display_, window);
        XSync(display_, False);
        return window;
    }
    void destroy_window(Window window) {
        XDestroyWindow(display_, window);
        XSync(display_, False);
    }

  private:
    Display* display_;
};

TEST(XDisplayHelper, AsksAWindowThatIsGoneToCloseWithoutEndingTheTest) {
    XDisplay display;
    OtherClient other;
    const Window gone = other.create_window();
    other.destroy_window(gone);
    display.request_close(gone);
    EXPECT_TRUE(display.windows_of(getpid()).empty());
}

TEST(XDisplayHelper, SkipsWindowsThatVanishBetweenTheTreeAndTheirProperties) {
    XDisplay display;
    std::atomic<bool> stop = false;
    std::thread churn([&] {
        OtherClient other;
        while (!stop) {
            other.destroy_window(other.create_window());
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& window : display.windows_of(getpid())) {
            EXPECT_EQ(window.width, 10);  // a window is either read whole or left out
        }
    }
    stop = true;
    churn.join();

    OtherClient other;
    const Window kept = other.create_window();
    const auto windows = display.windows_of(getpid());
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows.front().id, kept);
}

}  // namespace
}  // namespace velto::e2e
