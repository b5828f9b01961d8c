// An event loop a test drives: run delivers LoopReady, then runs posted tasks in order until
// quit. It waits for tasks from other threads, and gives up when none comes for too long, so
// that a test that forgot to end the loop fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/api/event_loop.hpp"

namespace velto::platform::headless {

class HeadlessLoop : public EventLoop {
  public:
    explicit HeadlessLoop(std::chrono::milliseconds stall_limit = std::chrono::seconds(10))
        : stall_limit_(stall_limit) {}

    int run(std::function<void(const PlatformEvent&)> handler) override;
    void quit(int status) override;
    bool post(Task task) override;
    bool is_main_thread() const override;

    // Queues a platform event as if the desktop had reported it.
    bool post_event(PlatformEvent event);

    bool running() const;
    bool ended() const;
    std::size_t tasks_run() const;
    std::size_t tasks_queued() const;

  private:
    std::optional<Task> next_task();

    std::chrono::milliseconds stall_limit_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Task> tasks_;
    std::function<void(const PlatformEvent&)> handler_;
    std::thread::id loop_thread_;
    bool running_ = false;
    bool ended_ = false;
    bool quit_ = false;
    int status_ = 0;
    std::size_t tasks_run_ = 0;
};

}  // namespace velto::platform::headless
