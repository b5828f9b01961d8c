/*
 * Builds a thread's failure report. It rethrows the exception being handled to choose its
 * description, then writes the report to standard error in one call, adding a back-trace only when
 * the environment asks for one.
 */
#include "entry/failure_report.hpp"

#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/fatal_error.hpp"

namespace quillmere {
namespace {

constexpr const char* kBacktraceVariable = "VELTO_BACKTRACE";

// Rethrows the exception currently handled, so it is only valid inside a catch block. A FatalError
// also gives its file, line and column.
std::string describe_current_exception() {
    try {
        throw;
    } catch (const velto::FatalError& error) {
        const auto& where = error.where();
        return std::string(" at ") + where.file + ":" + std::to_string(where.line) + ":" +
               std::to_string(where.column) + ":\n" + error.what();
    } catch (const std::exception& error) {
        return std::string(":\n") + error.what();
    } catch (...) {
        return ":\nunknown error";
    }
}

void write_backtrace() {
    void* frames[64];
    // At most 64 frames; deeper stacks are cut off.
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

}  // namespace

void report_current_failure(std::string_view thread_name) noexcept {
    try {
        const long thread_number = syscall(SYS_gettid);
        std::string report = "thread '" + std::string(thread_name) + "' (" +
                             std::to_string(thread_number) + ") failed" +
                             describe_current_exception() + "\n";
        const char* backtrace_wanted = std::getenv(kBacktraceVariable);
        // Any set value other than exactly "0" turns the back-trace on, so "false" still shows
        // one; unset or "0" prints the hint instead.
        const bool show_backtrace = backtrace_wanted && std::strcmp(backtrace_wanted, "0") != 0;
        if (!show_backtrace) {
            report += "note: run with `VELTO_BACKTRACE=1` to display a back-trace\n";
        }
        // Unbuffered and unchecked: with standard error gone there is nobody left to tell.
        [[maybe_unused]] auto written = ::write(STDERR_FILENO, report.data(), report.size());
        if (show_backtrace) {
            write_backtrace();
        }
    } catch (...) {
    }
}

}  // namespace quillmere
