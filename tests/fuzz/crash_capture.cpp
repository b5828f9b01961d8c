/*
 * Records which fuzz input is running so that when the process dies, through a sanitizer report,
 * an uncaught exception or one run that takes too long, that input is written to a file named
 * prefix, kind and input hash. install_crash_capture sets the death callback, the allocation hooks
 * and the terminate handler, and starts a detached watchdog thread; begin_run and end_run bracket
 * each run. All of them share one file-level state, since none of the callbacks receive a context.
 */
#include "crash_capture.hpp"

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

// The sanitizer runtime has it; g++ ships no header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_allocation)(const volatile void*,
                                                                               std::size_t),
                                                         void (*on_release)(const volatile void*));

namespace quillmere::fuzz {

namespace {

// Death callbacks, the terminate handler and the watchdog take no context argument, so what
// they write lives here; only the driver's thread changes it, between runs.
struct CaptureState {
    std::string prefix;
    std::chrono::seconds timeout{10};
    std::atomic<const std::uint8_t*> data{nullptr};
    std::atomic<std::size_t> size{0};
    std::atomic<std::int64_t> run_started_ms{0};  // 0 between runs
    // Allocations minus releases since begin_run; this goes below zero when a run frees memory
    // allocated before it started.
    std::atomic<std::int64_t> allocations{0};
};
CaptureState state;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The hash names the artifact, so the same input always gets the same file name.
std::uint64_t input_hash(const std::uint8_t* data, std::size_t size) {
    std::uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 0x100000001b3u;
    }
    return hash;
}

// Once written, the run counts as over: the sanitizer's report may take longer than the
// watchdog's limit, and the input is the same.
void on_death() {
    // The exchange reads and clears in one step, so the death callback and the terminate handler
    // write at most one crash artifact per run, and the watchdog no longer sees a run in progress.
    if (state.run_started_ms.exchange(0) != 0) {
        write_artifact("crash");
    }
}

[[noreturn]] void on_terminate() {
    if (const auto uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "==fuzz== uncaught exception: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "==fuzz== uncaught exception of an unknown type\n");
        }
    }
    on_death();
    std::abort();
}

void watch_run_times() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::int64_t started = state.run_started_ms.load();
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(state.timeout);
        // With the default 10 second limit, the 250 ms checks catch a hung run after about 10 to
        // 10.25 seconds.
        if (started != 0 && now_ms() - started > limit.count()) {
            const std::string path = write_artifact("timeout");
            std::fprintf(stderr, "==fuzz== one run took longer than %llds: %s\n",
                         static_cast<long long>(state.timeout.count()), path.c_str());
            // _Exit ends the process without exit handlers or destructors while another thread is
            // still inside the hung run.
            std::_Exit(70);
        }
    }
}

void count_allocation(const volatile void*, std::size_t) {
    state.allocations.fetch_add(1);
}
void count_release(const volatile void*) {
    state.allocations.fetch_sub(1);
}

}  // namespace

void install_crash_capture(std::string artifact_prefix, std::chrono::seconds run_timeout) {
    state.prefix = std::move(artifact_prefix);
    state.timeout = run_timeout;
    __sanitizer_set_death_callback(on_death);
    __sanitizer_install_malloc_and_free_hooks(count_allocation, count_release);
    std::set_terminate(on_terminate);
    std::thread(watch_run_times).detach();
}

void begin_run(std::span<const std::uint8_t> input) {
    state.data = input.data();
    state.size = input.size();
    // The count is reset and the input stored before run_started_ms is set, so the watchdog never
    // sees a started run alongside the previous input.
    state.allocations = 0;
    state.run_started_ms = now_ms();
}

void end_run() {
    state.run_started_ms = 0;
}

std::int64_t allocations_left_by_run() {
    return state.allocations.load();
}

// Runs in dying processes too: plain system calls, and one small string for the path.
std::string write_artifact(const char* kind) {
    const std::uint8_t* data = state.data.load();
    const std::size_t size = state.size.load();
    char name[64];
    std::snprintf(name, sizeof name, "%s-%016llx", kind,
                  static_cast<unsigned long long>(input_hash(data, size)));
    const std::string path = state.prefix + name;
    // O_TRUNC makes a repeat of the same input overwrite its earlier artifact.
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) {
        for (std::size_t written = 0; written < size;) {
            const ssize_t n = ::write(file, data + written, size - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(file);
    }
    std::fprintf(stderr, "==fuzz== input written to %s\n", path.c_str());
    return path;
}

}  // namespace quillmere::fuzz
