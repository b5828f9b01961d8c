// The shell's own thread pool for commands that run as tasks, with extra threads for work
// that blocks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/api/event_loop.hpp"

namespace velto {

// The worker count: VELTO_WORKER_THREADS when set (a positive whole number; anything else is
// a FatalError), else the number of processors.
std::size_t count_worker_threads(std::optional<std::string_view> configured,
                                 std::size_t processors);

class AsyncRuntime {
  public:
    explicit AsyncRuntime(std::size_t workers);
    // Stops it, as stop() does.
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // Both drop the task once the runtime stops, whatever thread spawns it.
    void spawn(platform::Task task);
    // Never waits behind tasks: a thread is added when every blocking thread is busy.
    void spawn_blocking(platform::Task task);
    // For good: tasks still queued are dropped unrun, running ones finish, and every thread has
    // ended when it returns. The runtime stays usable as an object that refuses every task, so
    // a running task may still spawn meanwhile. Called by the owner only; again does nothing.
    void stop();

    std::size_t worker_count() const { return workers_.size(); }

  private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<platform::Task> tasks;
        std::size_t idle = 0;
        bool stopping = false;
    };

    static void serve(Queue& queue);
    static void run_guarded(platform::Task& task);

    Queue tasks_;
    Queue blocking_;
    std::vector<std::jthread> workers_;
    std::mutex blocking_threads_mutex_;
    std::vector<std::jthread> blocking_threads_;
    bool blocking_threads_closed_ = false;  // under blocking_threads_mutex_
};

}  // namespace velto
