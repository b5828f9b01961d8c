// Edge coverage for the mutation driver, fed by g++'s -fsanitize-coverage=trace-pc: every
// instrumented basic block reports its address, and consecutive pairs count as edges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillmere::fuzz {

inline constexpr std::size_t kEdgeMapSize = std::size_t{1} << 16;

// The hit counts of the run since the last reset.
std::span<std::uint8_t, kEdgeMapSize> edge_hits();
void reset_edge_hits();

}  // namespace quillmere::fuzz
