// The dedicated thread that builds the application context with a stack of its own size,
// so that the builder's large frame does not depend on the main thread's stack.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "support/fatal_error.hpp"

namespace quillmere {

inline constexpr const char* kContextThreadName = "generated velto context creation";
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Starts a joinable thread with the given name and stack size and waits for it to end.
// Returns 0 on success, else the error number of the failed start; throws FatalError when
// the thread cannot be joined.
int run_thread_to_end(const std::string& name, std::size_t stack_size, std::function<void()> body);

// Shared between `main` and the context thread; written once, just before the thread ends.
template <class T>
struct ContextResultSlot {
    std::variant<std::monostate, T, std::exception_ptr> outcome;
};

// Writes the context thread's failure report at the moment of failure.
void report_context_failure() noexcept;

// The body of the context thread: run `build`, keep its outcome in the slot.
template <class T, class Build>
void context_thread_main(const std::shared_ptr<ContextResultSlot<T>>& slot, Build& build) {
    try {
        slot->outcome.template emplace<T>(build());
    } catch (...) {
        report_context_failure();
        slot->outcome = std::current_exception();
    }
}

// Ends the process at once after a failed context build: the context thread has reported.
[[noreturn]] void exit_after_context_failure();

// Builds T on the context thread and moves it out. A failed build ends the process.
template <class T, class Build>
T build_on_context_thread(Build build, std::size_t stack_size = kContextThreadStack) {
    auto slot = std::make_shared<ContextResultSlot<T>>();
    const int start_error =
        run_thread_to_end(kContextThreadName, stack_size, [thread_slot = slot, &build]() mutable {
            context_thread_main(thread_slot, build);
            thread_slot.reset();  // gives up the thread's share before it ends
        });
    if (start_error != 0) {
        throw velto::FatalError(std::string("unable to create thread with 8MiB stack: ") +
                                std::error_code(start_error, std::generic_category()).message());
    }
    if (slot.use_count() != 1) {
        throw velto::FatalError("the context result slot is still shared");
    }
    if (std::holds_alternative<std::exception_ptr>(slot->outcome)) {
        exit_after_context_failure();
    }
    if (!std::holds_alternative<T>(slot->outcome)) {
        throw velto::FatalError("the context thread ended without a result");
    }
    return std::move(std::get<T>(slot->outcome));
}

}  // namespace quillmere
