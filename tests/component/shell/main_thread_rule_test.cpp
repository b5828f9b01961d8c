// Native work runs on the main thread: inline there, posted from anywhere else, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "shell/windows/window_from_settings.hpp"
#include "shell_fixture.hpp"

namespace velto {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::Probe;
using testing::ShellRun;

// On the main thread, run_on_main_thread runs its change before it returns and query_main_thread
// computes its answer at once. Neither adds a task, so the queued count is the same before and
// after.
TEST(MainThreadRule, OnTheMainThreadBothRunInlineWithoutPosting) {
    ShellRun run;
    Probe probe;
    bool change_ran_before_return = false;
    std::expected<int, ShellError> answer = 0;
    std::size_t queued_before = 0;
    std::size_t queued_after = 0;
    probe.on_ready = [&](ShellHandle shell) {
        queued_before = run.platform.loop().tasks_queued();
        bool ran = false;
        ASSERT_TRUE(shell.run_on_main_thread([&] { ran = true; }));
        change_ran_before_return = ran;
        answer = shell.query_main_thread([] { return 42; });
        queued_after = run.platform.loop().tasks_queued();
        shell.quit(0);
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(change_ran_before_return);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(queued_after, queued_before);
}

// A worker posts three changes without waiting for them. The main thread is kept inside on_ready
// by the latch, so none can have run when the worker checks. The query then waits for its answer,
// which the main thread computes after the three changes, in post order.
TEST(MainThreadRule, FromAWorkerAQueryWaitsAndChangesKeepTheirOrderWithoutWaiting) {
    ShellRun run;
    Probe probe;
    std::vector<int> applied;
    std::thread::id main_thread;
    std::thread::id answered_on;
    std::vector<int> seen_by_query;
    bool change_had_run_when_posted = true;
    std::thread worker;
    probe.on_ready = [&](ShellHandle shell) {
        main_thread = std::this_thread::get_id();
        // Opened by the worker once it has posted its three changes.
        std::latch posted(1);
        worker = std::thread([&, shell] {
            for (int i = 1; i <= 3; ++i) {
                ASSERT_TRUE(shell.run_on_main_thread([&applied, i] { applied.push_back(i); }));
            }
            // The main thread is still held below: nothing can have run yet.
            change_had_run_when_posted = !applied.empty();
            posted.count_down();
            // Blocks this worker until the main thread runs the task. The main thread is free by
            // then, because the latch has opened and on_ready has returned.
            const auto answer = shell.query_main_thread([&] {
                answered_on = std::this_thread::get_id();
                return applied;
            });
            ASSERT_TRUE(answer);
            seen_by_query = *answer;
            shell.quit(0);
        });
        // Held here: a change that waited for the main thread would never open the latch.
        posted.wait();
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    // The worker called quit itself, so it is joined only after run() has returned.
    worker.join();
    EXPECT_FALSE(change_had_run_when_posted);
    EXPECT_THAT(applied, ElementsAre(1, 2, 3));
    EXPECT_THAT(seen_by_query, ElementsAre(1, 2, 3));  // posted before it, done before it
    EXPECT_EQ(answered_on, main_thread);
}

// Once the loop has ended, at the exit event, both calls from another thread fail with the same
// send error.
TEST(MainThreadRule, AfterTheLoopHasEndedPostingFails) {
    ShellRun run;
    Probe probe;
    std::optional<ShellError> change_error;
    std::optional<ShellError> query_error;
    probe.on_ready = [&](ShellHandle shell) { shell.quit(0); };
    probe.on_event = [&](ShellHandle shell, const LoopEvent& event) {
        if (!std::holds_alternative<ExitEvent>(event)) {
            return;
        }
        // A separate thread is needed, because on the main thread the calls would run inline and
        // post nothing, as the first test shows. Joining it inside the handler sets both errors
        // before run() returns.
        std::thread([&, shell] {
            if (auto done = shell.run_on_main_thread([] {}); !done) {
                change_error = done.error();
            }
            if (auto answer = shell.query_main_thread([] { return 1; }); !answer) {
                query_error = answer.error();
            }
        }).join();
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    ASSERT_TRUE(change_error && query_error);
    EXPECT_EQ(change_error->message, "failed to send message to the webview");
    EXPECT_EQ(query_error->message, "failed to send message to the webview");
}

// A query whose task is still queued when the loop quits is dropped without running. The waiting
// worker then gets the receive error, not the send error of the test above.
TEST(MainThreadRule, AQueryLeftUnansweredWhenTheLoopEndsFailsToReceive) {
    ShellRun run;
    Probe probe;
    std::promise<std::optional<ShellError>> outcome;
    std::thread worker;
    probe.on_ready = [&](ShellHandle shell) {
        worker = std::thread([&, shell] {
            const auto answer = shell.query_main_thread([] { return 1; });
            outcome.set_value(answer ? std::nullopt : std::optional(answer.error()));
        });
        // Quit while the query waits in the queue: it is dropped unrun.
        while (run.platform.loop().tasks_queued() == 0) {
            std::this_thread::sleep_for(1ms);
        }
        // Quits the platform loop directly while the query's task is still queued.
        run.platform.loop().quit(0);
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    worker.join();
    const auto error = outcome.get_future().get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "failed to receive message from webview");
}

// Eight threads ask at once for a window labelled "meeting-x". One creation succeeds, and the
// other seven fail because the label is taken.
TEST(ShellWindows, ConcurrentCreationsWithOneLabelLetExactlyOneThrough) {
    ShellRun run;
    Probe probe;
    std::atomic<int> created{0};
    std::vector<std::string> errors;
    std::mutex errors_mutex;
    probe.on_ready = [&](ShellHandle shell) {
        std::vector<std::thread> creators;
        // Each creator waits in arrive_and_wait until all eight have arrived, so the creations
        // race each other.
        std::latch start(8);
        for (int i = 0; i < 8; ++i) {
            creators.emplace_back([&, shell] {
                start.arrive_and_wait();
                auto outcome = shell.create_window(window_request_from_settings(
                    testing::window_settings("meeting-x", "https://app.quillmere.com/m"),
                    std::nullopt));
                if (outcome) {
                    ++created;
                } else {
                    std::lock_guard lock(errors_mutex);
                    errors.push_back(outcome.error().message);
                }
            });
        }
        for (auto& creator : creators) {
            creator.join();
        }
        shell.quit(0);
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(errors.size(), 7u);
    for (const auto& error : errors) {
        EXPECT_EQ(error, "a webview with label `meeting-x` already exists");
    }
}

}  // namespace
}  // namespace velto
