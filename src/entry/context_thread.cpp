#include "entry/context_thread.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "entry/failure_report.hpp"

namespace quillmere {
namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_entry(void* raw) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
    // The kernel keeps 15 characters of a thread name; the full name is in the reports.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

}  // namespace

int run_thread_to_end(const std::string& name, std::size_t stack_size, std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, stack_size);
    auto start = std::make_unique<ThreadStart>(ThreadStart{name, std::move(body)});
    pthread_t thread{};
    if (error == 0) {
        error = pthread_create(&thread, &attributes, thread_entry, start.get());
    }
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return error;  // the start record is released here, with the body it owns
    }
    start.release();  // owned by the thread now
    if (const int join_error = pthread_join(thread, nullptr); join_error != 0) {
        throw velto::FatalError("failed to join the context thread: " +
                                std::error_code(join_error, std::generic_category()).message());
    }
    return 0;
}

void report_context_failure() noexcept {
    report_current_failure(kContextThreadName);
}

void exit_after_context_failure() {
    static constexpr char kLine[] =
        "the generated application context failed during its creation\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    std::fflush(stdout);
    _exit(101);
}

}  // namespace quillmere
