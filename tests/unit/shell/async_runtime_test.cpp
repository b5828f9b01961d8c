/*
 * Tests how many workers the async runtime gets and that it keeps running work. The count comes
 * from an optional text or, when none is given, the processor count. A runtime whose workers are
 * all blocked must still run blocking work, and a throwing task must not stop later ones.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "shell/loop/async_runtime.hpp"
#include "support/fatal_error.hpp"

namespace velto {
namespace {

// The text must be a plain positive decimal that fits. Zero, a sign, empty text, a fraction, a
// trailing space, a letter or overflow each throw FatalError.
TEST(WorkerCount, ComesFromTheVariableWhenSetElseFromTheProcessors) {
    EXPECT_EQ(count_worker_threads(std::nullopt, 8), 8u);
    EXPECT_EQ(count_worker_threads("3", 8), 3u);
    for (const auto* bad : {"0", "-1", "", "2.5", "4 ", "x", "99999999999999999999999"}) {
        EXPECT_THROW(count_worker_threads(bad, 8), FatalError) << '"' << bad << '"';
    }
}

// Both tasks wait on release after counting down started, so both workers are held before
// spawn_blocking is called. Release is counted down before the throwing task, which frees a worker
// for it and for the next task.
TEST(AsyncRuntime, RunsTasksOnItsWorkersAndBlockingWorkBesideThem) {
    AsyncRuntime runtime(2);
    EXPECT_EQ(runtime.worker_count(), 2u);
    // Both workers held by blocking tasks: blocking work still gets a thread of its own.
    std::latch release(1);
    std::latch started(2);
    for (int i = 0; i < 2; ++i) {
        runtime.spawn([&] {
            started.count_down();
            release.wait();
        });
    }
    started.wait();
    std::latch blocking_done(1);
    runtime.spawn_blocking([&] { blocking_done.count_down(); });
    blocking_done.wait();
    release.count_down();
    std::latch failing_survived(1);
    runtime.spawn([] { throw std::runtime_error("task failure"); });
    runtime.spawn([&] { failing_survived.count_down(); });
    failing_survived.wait();
}

}  // namespace
}  // namespace velto
