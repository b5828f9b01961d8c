/*
 * Runs a test's loop on the thread that calls run. Any thread may post tasks into the
 * mutex-guarded deque, and run takes them one at a time in order, with next_task waiting on the
 * condition variable up to the stall limit. quit only sets a flag that is checked between tasks,
 * so the task under way finishes first. Once run has returned, ended_ makes post refuse new tasks.
 */
#include "platform/headless/headless_loop.hpp"

#include <stdexcept>

namespace velto::platform::headless {

int HeadlessLoop::run(std::function<void(const PlatformEvent&)> handler) {
    {
        std::lock_guard lock(mutex_);
        handler_ = std::move(handler);
        loop_thread_ = std::this_thread::get_id();
        running_ = true;
    }
    std::exception_ptr failure;
    try {
        // LoopReady goes out before any task, even a task posted before run began.
        handler_(LoopReady{});
        while (true) {
            {
                std::lock_guard lock(mutex_);
                if (quit_) {
                    break;
                }
            }
            auto task = next_task();
            if (!task) {
                // An empty queue for the whole stall limit becomes an exception, which the catch
                // below holds and rethrows after cleanup.
                throw std::runtime_error("headless loop stalled: no task and no quit");
            }
            (*task)();
            std::lock_guard lock(mutex_);
            ++tasks_run_;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Leftover tasks are moved out under the lock and destroyed after it, so a destructor that
    // posts or asks the loop anything cannot deadlock on mutex_.
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        ended_ = true;
        dropped.swap(tasks_);
    }
    dropped.clear();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return status_;
}

std::optional<Task> HeadlessLoop::next_task() {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_for(lock, stall_limit_, [this] { return !tasks_.empty(); })) {
        return std::nullopt;
    }
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
}

void HeadlessLoop::quit(int status) {
    std::lock_guard lock(mutex_);
    // Only the first quit sets the status; later calls change nothing.
    if (!quit_) {
        quit_ = true;
        status_ = status;
    }
}

bool HeadlessLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    if (ended_) {
        return false;
    }
    tasks_.push_back(std::move(task));
    ready_.notify_one();
    return true;
}

bool HeadlessLoop::is_main_thread() const {
    std::lock_guard lock(mutex_);
    return running_ && std::this_thread::get_id() == loop_thread_;
}

bool HeadlessLoop::post_event(PlatformEvent event) {
    return post([this, event = std::move(event)] { handler_(event); });
}

bool HeadlessLoop::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool HeadlessLoop::ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

std::size_t HeadlessLoop::tasks_run() const {
    std::lock_guard lock(mutex_);
    return tasks_run_;
}

std::size_t HeadlessLoop::tasks_queued() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

}  // namespace velto::platform::headless
