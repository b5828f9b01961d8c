/*
 * Creates the async runtime lazily under a once flag, sizing its workers from the environment and
 * the hardware, and stops it at teardown.
 */
#include "shell/loop/task_runtime.hpp"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>

namespace velto {

AsyncRuntime& TaskRuntime::get() {
    std::call_once(made_, [this] {
        const char* configured = std::getenv("VELTO_WORKER_THREADS");
        const auto count = count_worker_threads(
            configured ? std::optional<std::string_view>(configured) : std::nullopt,
            std::thread::hardware_concurrency());
        runtime_ = std::make_unique<AsyncRuntime>(count);
    });
    return *runtime_;
}

void TaskRuntime::stop() {
    // If it was never made, a runtime with no workers is made, so there is always one to stop.
    std::call_once(made_, [this] { runtime_ = std::make_unique<AsyncRuntime>(0); });
    runtime_->stop();
}

}  // namespace velto
