// The failure report a thread writes to standard error when a fatal error ends it.
#pragma once

#include <exception>
#include <string_view>

namespace quillmere {

// Writes the report for the exception currently handled (call inside a catch block):
// thread name and number, source location when known, the message, and the back-trace hint.
void report_current_failure(std::string_view thread_name) noexcept;

}  // namespace quillmere
