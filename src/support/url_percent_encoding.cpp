/*
 * Builds the URL standard's percent-encode sets as 128-entry ASCII lookup tables at compile time
 * and uses them to encode and decode bytes. The encoder asks is_in_encode_set about each byte, and
 * that test counts every byte from 0x80 up as a member of every set. Members are written as
 * uppercase "%XX". The decoder turns each well-formed "%XX" back into one byte.
 */
#include "support/url_percent_encoding.hpp"

#include <array>

namespace velto::url_detail {
namespace {

using AsciiTable = std::array<bool, 128>;

// Takes the table by value and marks each listed character, so building one set from another
// leaves the source set unchanged.
constexpr AsciiTable with(AsciiTable table, std::string_view characters) {
    for (const char c : characters) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}

constexpr AsciiTable c0_control_table() {
    AsciiTable table{};
    for (std::size_t c = 0; c < 0x20; ++c) {
        table[c] = true;
    }
    table[0x7F] = true;
    return table;
}

// Each set extends the one before it, as the standard defines them.
constexpr AsciiTable kC0Control = c0_control_table();
constexpr AsciiTable kFragment = with(kC0Control, " \"<>`");
constexpr AsciiTable kQuery = with(kC0Control, " \"#<>");
constexpr AsciiTable kSpecialQuery = with(kQuery, "'");
constexpr AsciiTable kPath = with(kQuery, "?^`{}");
constexpr AsciiTable kUserinfo = with(kPath, "/:;=@[\\]^|");

// Indexes by the enum's numeric value, so this array's order must match the order of EncodeSet's
// members.
constexpr const AsciiTable& table_of(EncodeSet set) {
    constexpr std::array<const AsciiTable*, 6> kTables = {&kC0Control,    &kFragment, &kQuery,
                                                          &kSpecialQuery, &kPath,     &kUserinfo};
    return *kTables[static_cast<std::size_t>(set)];
}

// Callers check is_hex_digit first; any other character would fall through to the uppercase
// branch.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

}  // namespace

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_in_encode_set(unsigned char byte, EncodeSet set) {
    // Bytes from 0x80 up are tested first, so the 128-entry table is never indexed past its end.
    return byte >= 0x80 || table_of(set)[byte];
}

void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (is_in_encode_set(byte, set)) {
            out += '%';
            // Example: byte 0xE9 gives 0xE9 >> 4 = 14 ('E') and 0xE9 & 0xF = 9 ('9'), so "%E9".
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the '%', so "%4" at the end and "%4g" are copied unchanged,
        // while "a%2Fb" decodes to "a/b".
        if (text[i] == '%' && i + 2 < text.size() && is_hex_digit(text[i + 1]) &&
            is_hex_digit(text[i + 2])) {
            decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace velto::url_detail
