/*
 * Turns a copy of a corpus input into a new candidate by stacking one to eight random edits: byte
 * insertions, erasures, bit flips, range copies, dictionary tokens, numbers from a limits table,
 * and splices with another corpus input. Every choice is drawn from the one mt19937_64 seeded at
 * construction, so the same seed, dictionary and corpus give the same sequence of candidates. The
 * length cap is applied only after all edits of a call, so an input may grow past it between
 * edits.
 */
#include "mutator.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillmere::fuzz {

namespace {

// Bytes that sit on the edges of the readers' rules: JSON and URL punctuation, controls,
// the first bytes of multi-byte and ill-formed UTF-8.
constexpr std::string_view kInterestingBytes =
    "\x00\x01\x09\x0a\x0d\x1f\x20\x7f\x80\xbf\xc0\xc3\xe0\xed\xf0\xf4\xf5\xff"
    "\"\\/{}[],:%#?@.+-*eE0123456789";

// Numbers around the limits the readers check: 32 and 64 bits, doubles out of range.
constexpr std::array<std::string_view, 14> kInterestingNumbers = {"0",
                                                                  "-0",
                                                                  "4294967295",
                                                                  "4294967296",
                                                                  "-1",
                                                                  "2147483648",
                                                                  "1e400",
                                                                  "-1e400",
                                                                  "1e-400",
                                                                  "18446744073709551615",
                                                                  "18446744073709551616",
                                                                  "9223372036854775808",
                                                                  "0.5",
                                                                  "65536"};

// Each enumerator before kCount is equally likely, because mutate_once draws below(kCount); a new
// mutation added before kCount is picked automatically but needs its own case in the switch.
enum class Mutation {
    erase,
    insert_random,
    insert_repeated,
    insert_interesting,
    flip_bit,
    replace_byte,
    duplicate_range,
    insert_token,
    overwrite_token,
    change_number,
    splice,
    kCount
};

}  // namespace

Mutator::Mutator(std::uint64_t seed, std::vector<std::string> dictionary, std::size_t max_length)
    : random_(seed), dictionary_(std::move(dictionary)), max_length_(max_length) {}

void Mutator::mutate(Input& input, std::span<const Input> others) {
    // below(8) is 0 to 7, so each call applies between one and eight edits.
    const std::size_t count = 1 + below(8);
    for (std::size_t i = 0; i < count; ++i) {
        mutate_once(input, others);
    }
    // Truncation keeps the first max_length bytes, so any edits that landed past the cap are lost.
    if (input.size() > max_length_) {
        input.resize(max_length_);
    }
}

std::uint8_t Mutator::interesting_byte() {
    return static_cast<std::uint8_t>(kInterestingBytes[below(kInterestingBytes.size())]);
}

// at must be at most input.size(); callers get it from below(input.size() + 1).
void Mutator::insert_bytes(Input& input, std::size_t at, std::span<const std::uint8_t> bytes) {
    input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
}

// A token that runs past the end grows the input first; for example, a 3-byte input, at 2 and a
// 4-byte token give a 6-byte input whose last four bytes are the token.
void Mutator::overwrite_bytes(Input& input, std::size_t at, std::span<const std::uint8_t> bytes) {
    if (input.size() < at + bytes.size()) {
        input.resize(at + bytes.size());
    }
    std::ranges::copy(bytes, input.begin() + static_cast<std::ptrdiff_t>(at));
}

// Replaces a run of digits (or inserts at a random place) with a number from the limits table.
void Mutator::change_number(Input& input) {
    // The number replaces the first run of digits at or after a random start; with no digit there,
    // start reaches the end and the number is appended. For example, "a12b" with start 0 skips to
    // 1, end stops at 3, "12" is erased and the number goes in at 1.
    const std::string_view number = kInterestingNumbers[below(kInterestingNumbers.size())];
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(number.data()), number.size());
    const auto is_digit = [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; };
    // The bound is size + 1 so that start may equal size, which also makes an empty input valid.
    std::size_t start = below(input.size() + 1);
    while (start < input.size() && !is_digit(input[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < input.size() && is_digit(input[end])) {
        ++end;
    }
    input.erase(input.begin() + static_cast<std::ptrdiff_t>(start),
                input.begin() + static_cast<std::ptrdiff_t>(end));
    insert_bytes(input, start, bytes);
}

void Mutator::mutate_once(Input& input, std::span<const Input> others) {
    const auto mutation = static_cast<Mutation>(below(static_cast<std::size_t>(Mutation::kCount)));
    // The insertion point is drawn for every mutation, even for those that ignore it; it ranges
    // over 0 to size, both ends included.
    const std::size_t at = below(input.size() + 1);
    switch (mutation) {
        case Mutation::erase:
            if (!input.empty()) {
                const std::size_t from = below(input.size());
                // The length is 1 to min(16, size - from), so the erased range never passes the
                // end; a 5-byte input with from 3 erases one or two bytes.
                const std::size_t length =
                    1 + below(std::min<std::size_t>(16, input.size() - from));
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(from),
                            input.begin() + static_cast<std::ptrdiff_t>(from + length));
            }
            return;
        case Mutation::insert_random: {
            // Only the low byte of the 64-bit draw is kept.
            const std::uint8_t byte = static_cast<std::uint8_t>(random_());
            insert_bytes(input, at, std::span(&byte, 1));
            return;
        }
        case Mutation::insert_repeated: {
            // A run of 1 to 64 copies of one interesting byte.
            const Input run(1 + below(64), interesting_byte());
            insert_bytes(input, at, run);
            return;
        }
        case Mutation::insert_interesting: {
            const std::uint8_t byte = interesting_byte();
            insert_bytes(input, at, std::span(&byte, 1));
            return;
        }
        case Mutation::flip_bit:
            if (!input.empty()) {
                input[below(input.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            }
            return;
        case Mutation::replace_byte:
            if (!input.empty()) {
                input[below(input.size())] = interesting_byte();
            }
            return;
        case Mutation::duplicate_range:
            if (!input.empty()) {
                const std::size_t from = below(input.size());
                // The copy is taken before inserting, because inserting into input invalidates
                // iterators into its own range.
                const std::size_t length = 1 + below(input.size() - from);
                const Input copy(input.begin() + static_cast<std::ptrdiff_t>(from),
                                 input.begin() + static_cast<std::ptrdiff_t>(from + length));
                insert_bytes(input, at, copy);
            }
            return;
        case Mutation::insert_token:
        // Both token mutations do nothing when no dictionary was given.
        case Mutation::overwrite_token:
            if (!dictionary_.empty()) {
                const std::string& token = dictionary_[below(dictionary_.size())];
                const auto bytes =
                    std::span(reinterpret_cast<const std::uint8_t*>(token.data()), token.size());
                if (mutation == Mutation::insert_token) {
                    insert_bytes(input, at, bytes);
                } else {
                    overwrite_bytes(input, at, bytes);
                }
            }
            return;
        case Mutation::change_number:
            change_number(input);
            return;
        case Mutation::splice:
            if (!others.empty()) {
                const Input& other = others[below(others.size())];
                // The slice is from to from + length with length 0 to size - from; input is cut at
                // `at` and the slice appended. For a 10-byte input with at 4 and other "abcdef",
                // from 2 and length 3 give the first four bytes followed by "cde"; an empty other
                // appends nothing.
                const std::size_t from = below(other.size());
                const std::size_t length = below(other.size() - from + 1);
                input.resize(at);
                input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from),
                             other.begin() + static_cast<std::ptrdiff_t>(from + length));
            }
            return;
        // Never drawn, since below(kCount) is always less than kCount.
        case Mutation::kCount:
            return;
    }
}

}  // namespace quillmere::fuzz
