// What each fuzz target defines: one run with one input. The name and signature are
// libFuzzer's, so a target also links with a libFuzzer build.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace quillmere::fuzz {

// Ends the run as a crash when a target's own rule does not hold.
[[noreturn]] void fail_check(const char* what);

inline void check(bool holds, const char* what) {
    if (!holds) {
        fail_check(what);
    }
}

}  // namespace quillmere::fuzz
