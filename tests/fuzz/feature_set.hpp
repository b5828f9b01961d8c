// The edges and hit-count buckets seen so far; an input that adds one is kept in the corpus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "edge_coverage.hpp"

namespace quillmere::fuzz {

class FeatureSet {
  public:
    // Adds the features of one run; true when any was new.
    bool add(std::span<const std::uint8_t, kEdgeMapSize> hits);
    std::size_t size() const { return size_; }

  private:
    std::array<std::uint8_t, kEdgeMapSize> seen_{};  // a bit per hit-count bucket
    std::size_t size_ = 0;
};

}  // namespace quillmere::fuzz
