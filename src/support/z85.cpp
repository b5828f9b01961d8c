/*
 * Encodes bytes as Z85 text by reading each four-byte group as a big-endian 32-bit number and
 * writing it as five base-85 digits from an 85-character alphabet, most significant first.
 */
#include "support/z85.hpp"

#include <string_view>

#include "support/fatal_error.hpp"

namespace velto {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

std::uint32_t read_big_endian(std::span<const std::uint8_t, 4> group) {
    return std::uint32_t{group[0]} << 24 | std::uint32_t{group[1]} << 16 |
           std::uint32_t{group[2]} << 8 | std::uint32_t{group[3]};
}

// Fills the digits from the last one back. Five are enough, since 85^5 = 4437053125 exceeds 2^32 -
// 1. For example, the value 85 gives "00010".
void append_group(std::string& text, std::uint32_t value) {
    char digits[5];
    for (int i = 4; i >= 0; --i) {
        digits[i] = kAlphabet[value % 85];
        value /= 85;
    }
    text.append(digits, 5);
}

}  // namespace

std::string encode_z85(std::span<const std::uint8_t> bytes) {
    // Checked before anything is written, so a bad length produces no partial text.
    if (bytes.size() % 4 != 0) {
        throw FatalError("Z85 input length must be a multiple of 4, got " +
                         std::to_string(bytes.size()));
    }
    std::string text;
    text.reserve(bytes.size() / 4 * 5);
    for (std::size_t offset = 0; offset < bytes.size(); offset += 4) {
        append_group(text, read_big_endian(bytes.subspan(offset).first<4>()));
    }
    return text;
}

}  // namespace velto
