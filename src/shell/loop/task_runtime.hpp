// The async runtime as the shell holds it: made on first use, stopped once at teardown.
#pragma once

#include <memory>
#include <mutex>

#include "shell/loop/async_runtime.hpp"

namespace velto {

class TaskRuntime {
  public:
    // Made on first use, with the worker count of VELTO_WORKER_THREADS (count_worker_threads).
    AsyncRuntime& get();

    // For good: tasks still running finish and queued ones are dropped, and a spawn from now
    // on, a running task's own too, is refused. One without threads stands in if none was made.
    void stop();

  private:
    std::once_flag made_;
    std::unique_ptr<AsyncRuntime> runtime_;  // set once, under made_, never reset
};

}  // namespace velto
