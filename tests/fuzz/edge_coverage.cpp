#include "edge_coverage.hpp"

#include <array>
#include <cstring>

namespace quillmere::fuzz {

namespace {

// The compiler's hook has no context argument, so the map is the process's own; only the
// driver's thread reads or resets it between runs.
std::array<std::uint8_t, kEdgeMapSize> hits;
thread_local std::uintptr_t previous_block = 0;

}  // namespace

std::span<std::uint8_t, kEdgeMapSize> edge_hits() {
    return hits;
}

void reset_edge_hits() {
    hits.fill(0);
    previous_block = 0;
}

}  // namespace quillmere::fuzz

// Called at the start of every instrumented block; must not itself be instrumented.
extern "C" __attribute__((no_sanitize_coverage, no_sanitize_address)) void
__sanitizer_cov_trace_pc() {
    using namespace quillmere::fuzz;
    auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    block = (block ^ (block >> 16)) * 0x9E3779B1u;
    block = (block >> 8) & (kEdgeMapSize - 1);
    auto& counter = hits[(block ^ previous_block) & (kEdgeMapSize - 1)];
    if (counter != 0xff) {  // saturate: a count that wrapped to 0 would read as never taken
        ++counter;
    }
    previous_block = block >> 1;
}
