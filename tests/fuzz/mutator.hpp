// Byte-level mutations of one input, with dictionary tokens and splices from the corpus.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace quillmere::fuzz {

using Input = std::vector<std::uint8_t>;

class Mutator {
  public:
    Mutator(std::uint64_t seed, std::vector<std::string> dictionary, std::size_t max_length);

    // Applies one to eight stacked mutations; `others` feeds splices.
    void mutate(Input& input, std::span<const Input> others);

    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

  private:
    void mutate_once(Input& input, std::span<const Input> others);
    void insert_bytes(Input& input, std::size_t at, std::span<const std::uint8_t> bytes);
    void overwrite_bytes(Input& input, std::size_t at, std::span<const std::uint8_t> bytes);
    void change_number(Input& input);
    std::uint8_t interesting_byte();

    std::mt19937_64 random_;
    std::vector<std::string> dictionary_;
    std::size_t max_length_;
};

}  // namespace quillmere::fuzz
