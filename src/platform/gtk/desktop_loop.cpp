/*
 * Runs the application's event loop on GLib's default context and carries tasks posted from any
 * thread into it. post queues a task under the mutex and adds at most one idle source, and drain
 * runs the queued tasks one at a time. When the loop returns, run marks it ended so later posts
 * fail, and drops what is left. Callbacks pass through guarded, which keeps the first exception
 * and stops the loop so that run can throw it again after the loop is done.
 */
#include "platform/gtk/desktop_loop.hpp"

#include <gtk/gtk.h>

namespace velto::platform::gtk {

DesktopLoop::DesktopLoop() : loop_(adopt(g_main_loop_new(nullptr, FALSE))) {}

DesktopLoop::~DesktopLoop() = default;

int DesktopLoop::run(std::function<void(const PlatformEvent&)> handler) {
    handler_ = std::move(handler);
    main_thread_ = std::this_thread::get_id();
    // Ready once the loop turns, as the application finishes launching.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer self) -> gboolean {
            static_cast<DesktopLoop*>(self)->dispatch(LoopReady{});
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    // A quit that came before run asked GLib to stop a loop that was not yet running; the flag
    // keeps run from blocking after it.
    if (!quitting_) {
        g_main_loop_run(loop_.get());
    }
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        // Tasks are moved out under the lock and destroyed after it, so a task whose destructor
        // posts again can take the mutex, and it then sees ended_ and is refused.
        dropped.swap(tasks_);
    }
    dropped.clear();
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return status_;
}

void DesktopLoop::quit(int status) {
    {
        std::lock_guard lock(mutex_);
        if (quitting_) {
            return;
        }
        quitting_ = true;
        status_ = status;
    }
    g_main_loop_quit(loop_.get());
}

bool DesktopLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    if (ended_) {
        return false;
    }
    tasks_.push_back(std::move(task));
    // At most one idle source at a time: drain clears the flag under the same lock when the queue
    // empties, so the next post adds a fresh source.
    if (!wake_pending_) {
        wake_pending_ = true;
        // Thread-safe: attaches to the default context and wakes it.
        g_idle_add_full(G_PRIORITY_DEFAULT, &DesktopLoop::drain, this, nullptr);
    }
    return true;
}

int DesktopLoop::drain(void* self) {
    auto& loop = *static_cast<DesktopLoop*>(self);
    while (true) {
        Task task;
        {
            std::lock_guard lock(loop.mutex_);
            // Once quitting, the remaining tasks stay queued and run drops them unrun.
            if (loop.tasks_.empty() || loop.quitting_) {
                loop.wake_pending_ = false;
                return G_SOURCE_REMOVE;
            }
            task = std::move(loop.tasks_.front());
            loop.tasks_.pop_front();
        }
        // Runs outside the lock so that the task can post more tasks.
        loop.guarded([&] { task(); });
    }
}

bool DesktopLoop::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

void DesktopLoop::guarded(const std::function<void()>& step) noexcept {
    try {
        step();
    } catch (...) {
        fail(std::current_exception());
    }
}

void DesktopLoop::dispatch(const PlatformEvent& event) noexcept {
    {
        // Widgets torn down after the loop has ended report to no one.
        std::lock_guard lock(mutex_);
        if (ended_) {
            return;
        }
    }
    guarded([&] {
        if (handler_) {
            handler_(event);
        }
    });
}

void DesktopLoop::fail(std::exception_ptr failure) noexcept {
    // Only the first failure is kept to be thrown again; later ones still stop the loop.
    if (!failure_) {
        failure_ = failure;
    }
    {
        std::lock_guard lock(mutex_);
        quitting_ = true;
    }
    g_main_loop_quit(loop_.get());
}

}  // namespace velto::platform::gtk
