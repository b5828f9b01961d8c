// The MainLoop on GLib's default main context. Posted tasks wait in a queue of our own, so
// that their order holds and those left when the loop ends are dropped unrun.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/api/event_loop.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

class DesktopLoop : public EventLoop {
  public:
    DesktopLoop();
    ~DesktopLoop() override;

    int run(std::function<void(const PlatformEvent&)> handler) override;
    void quit(int status) override;
    bool post(Task task) override;
    bool is_main_thread() const override;

    // For the toolkit's callbacks: runs the step, and keeps any exception it throws to raise
    // it again once the loop has stopped. Nothing crosses back into C.
    void guarded(const std::function<void()>& step) noexcept;
    void dispatch(const PlatformEvent& event) noexcept;

  private:
    static int drain(void* self);
    void fail(std::exception_ptr failure) noexcept;

    GOwned<GMainLoop> loop_;
    std::function<void(const PlatformEvent&)> handler_;
    std::thread::id main_thread_;
    std::mutex mutex_;
    std::deque<Task> tasks_;
    bool wake_pending_ = false;
    bool ended_ = false;
    bool quitting_ = false;
    int status_ = 0;
    std::exception_ptr failure_;
};

}  // namespace velto::platform::gtk
