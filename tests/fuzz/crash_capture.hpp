// Keeps the input under test where a dying process can still write it out: on a sanitizer
// report, an uncaught exception, an abort or a run that takes too long.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace quillmere::fuzz {

// Installs the hooks once; artifacts are written as <prefix><kind>-<hash of the input>.
void install_crash_capture(std::string artifact_prefix, std::chrono::seconds run_timeout);

// Brackets one run of the target with the given input.
void begin_run(std::span<const std::uint8_t> input);
void end_run();

// Allocations minus releases during the last run, when the sanitizer runtime reports them.
std::int64_t allocations_left_by_run();

// Writes the current input as an artifact of `kind` and returns its path.
std::string write_artifact(const char* kind);

}  // namespace quillmere::fuzz
