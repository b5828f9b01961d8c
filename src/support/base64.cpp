/*
 * Decodes standard base64 strictly. Trailing padding is trimmed and counted, every remaining
 * symbol is checked against a table built at compile time, and the length and padding are
 * validated. The symbols are then packed six bits at a time into bytes, and the bits left over at
 * the end must be zero. Each error names the offending byte and its offset.
 */
#include "support/base64.hpp"

#include <array>

namespace velto {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

// Every byte outside the 64-symbol alphabet maps to kInvalid, "=" included; padding is dealt with
// before any lookup.
constexpr std::array<std::uint8_t, 256> decoding_table() {
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::uint8_t, 256> table{};
    table.fill(kInvalid);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr auto kTable = decoding_table();

std::string symbol_error(std::string_view kind, unsigned char byte, std::size_t offset) {
    return std::string(kind) + " " + std::to_string(byte) + ", offset " + std::to_string(offset) +
           ".";
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    std::size_t symbols = text.size();
    // At most two trailing "=" are stripped: for "a===" the third from the end stays and fails the
    // symbol check at offset 1.
    while (symbols > 0 && text[symbols - 1] == '=' && text.size() - symbols < 2) {
        --symbols;
    }
    for (std::size_t i = 0; i < symbols; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (kTable[byte] == kInvalid) {
            return std::unexpected(symbol_error("Invalid symbol", byte, i));
        }
    }
    // A lone symbol in the last group carries only six bits, less than one byte.
    if (symbols % 4 == 1) {
        return std::unexpected("Invalid input length: " + std::to_string(symbols));
    }
    const std::size_t padding = text.size() - symbols;
    // "QQ==" gives 2 symbols and 2 padding and passes; "QQ" has no padding while symbols % 4 is 2,
    // and fails here.
    if (text.size() % 4 != 0 || padding > 2 || (symbols % 4 == 0) != (padding == 0)) {
        return std::unexpected("Invalid padding");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(symbols * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        // Older bits shift out of the 32-bit value harmlessly; only the low `held` bits are still
        // pending. For "QQ==", Q is 16: after two symbols bits is 1040 with 12 held, so 1040 >> 4
        // gives byte 0x41 and 4 zero bits remain.
        bits = (bits << 6) | kTable[static_cast<unsigned char>(text[i])];
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    // Canonical: the bits of the last symbol that carry no byte must be zero.
    if (held > 0 && (bits & ((1u << held) - 1)) != 0) {
        const auto last = static_cast<unsigned char>(text[symbols - 1]);
        return std::unexpected(symbol_error("Invalid last symbol", last, symbols - 1));
    }
    return bytes;
}

}  // namespace velto
