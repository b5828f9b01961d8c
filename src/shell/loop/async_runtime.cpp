/*
 * Runs tasks from two queues through one serve loop: a fixed set of workers made in the
 * constructor drains the task queue, and spawn_blocking starts extra threads on demand, up to 512,
 * for the blocking queue. Each queue pairs a mutex and condition variable with an idle count that
 * serve keeps and spawn_blocking reads to decide whether to add a thread. stop marks both queues
 * stopping, drops their pending tasks and joins every thread, after which both spawn calls refuse
 * work.
 */
#include "shell/loop/async_runtime.hpp"

#include <pthread.h>

#include <charconv>
#include <cstdio>
#include <exception>

#include "support/fatal_error.hpp"

namespace velto {

namespace {

constexpr std::size_t kMaxBlockingThreads = 512;

void name_worker_thread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

}  // namespace

std::size_t count_worker_threads(std::optional<std::string_view> configured,
                                 std::size_t processors) {
    if (!configured) {
        // When nothing is configured, a platform that reports zero processors still gets one
        // worker.
        return processors == 0 ? 1 : processors;
    }
    std::size_t count = 0;
    const auto* first = configured->data();
    const auto* last = first + configured->size();
    const auto [end, error] = std::from_chars(first, last, count);
    // from_chars must consume the whole text: "8" passes, while "8x", " 8", "-1", "" and "0" all
    // throw.
    if (configured->empty() || error != std::errc() || end != last || count == 0) {
        throw FatalError("VELTO_WORKER_THREADS must be a positive whole number, got \"" +
                         std::string(*configured) + "\"");
    }
    return count;
}

AsyncRuntime::AsyncRuntime(std::size_t workers) {
    workers_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
        // tasks_ is declared before workers_, so it already exists when each worker thread starts
        // serving it.
        workers_.emplace_back([this] {
            name_worker_thread("velto-worker");
            serve(tasks_);
        });
    }
}

AsyncRuntime::~AsyncRuntime() {
    stop();
}

void AsyncRuntime::stop() {
    for (auto* queue : {&tasks_, &blocking_}) {
        // The local is declared before the lock, so the dropped tasks are destroyed after the lock
        // is released, and a task's destructor can take that mutex.
        std::deque<platform::Task> dropped;  // destroyed once the lock is released
        std::lock_guard lock(queue->mutex);
        queue->stopping = true;
        dropped.swap(queue->tasks);
        queue->ready.notify_all();
    }
    // Clearing the jthreads joins the workers, which have just been woken and will see stopping.
    workers_.clear();
    // Joined outside the lock, which a blocking task that adds a thread may be waiting for.
    std::vector<std::jthread> blocking_threads;
    {
        std::lock_guard lock(blocking_threads_mutex_);
        blocking_threads_closed_ = true;
        blocking_threads.swap(blocking_threads_);
    }
    blocking_threads.clear();
}

void AsyncRuntime::spawn(platform::Task task) {
    std::lock_guard lock(tasks_.mutex);
    if (tasks_.stopping) {
        return;
    }
    tasks_.tasks.push_back(std::move(task));
    tasks_.ready.notify_one();
}

void AsyncRuntime::spawn_blocking(platform::Task task) {
    bool add_thread = false;
    {
        std::lock_guard lock(blocking_.mutex);
        if (blocking_.stopping) {
            return;
        }
        blocking_.tasks.push_back(std::move(task));
        // A thread is added when queued tasks outnumber idle threads: with 2 idle and 3 queued,
        // one more starts.
        add_thread = blocking_.idle < blocking_.tasks.size();
        blocking_.ready.notify_one();
    }
    if (!add_thread) {
        return;
    }
    std::lock_guard lock(blocking_threads_mutex_);
    // Once stop has closed the list, no new thread starts, so none escapes the join; at 512
    // threads the task waits in the queue instead.
    if (!blocking_threads_closed_ && blocking_threads_.size() < kMaxBlockingThreads) {
        blocking_threads_.emplace_back([this] {
            name_worker_thread("velto-blocking");
            serve(blocking_);
        });
    }
}

void AsyncRuntime::serve(Queue& queue) {
    std::unique_lock lock(queue.mutex);
    while (true) {
        // idle counts only threads waiting at this point, and spawn_blocking reads it under the
        // same mutex.
        ++queue.idle;
        queue.ready.wait(lock, [&] { return queue.stopping || !queue.tasks.empty(); });
        --queue.idle;
        if (queue.stopping) {
            return;
        }
        auto task = std::move(queue.tasks.front());
        queue.tasks.pop_front();
        // The lock is released while the task runs, so other threads can take tasks and a running
        // task can spawn more.
        lock.unlock();
        run_guarded(task);
        lock.lock();
    }
}

void AsyncRuntime::run_guarded(platform::Task& task) {
    // A failing task ends itself, not the worker that ran it.
    try {
        task();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a task of the async runtime failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "a task of the async runtime failed\n");
    }
}

}  // namespace velto
