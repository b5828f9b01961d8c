/*
 * percent_decode turns valid "%XX" escapes into raw bytes in one pass, left to right.
 * percent_decode_lossy then passes those bytes through replace_invalid_utf8. That step copies
 * ASCII bytes as they are and checks every other sequence with scan_sequence against kLeadBytes. A
 * valid sequence is copied unchanged; each maximal ill-formed prefix is replaced by kReplacement.
 */
#include "support/percent_coding.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace velto {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::optional<unsigned> hex_value(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<unsigned>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<unsigned>(digit - 'a' + 10);
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<unsigned>(digit - 'A' + 10);
    }
    return std::nullopt;
}

// What a lead byte promises: how many continuation bytes follow and the range the first of
// them must lie in (the narrower ranges rule out overlong forms, surrogates and code points
// above U+10FFFF).
struct LeadByte {
    std::uint8_t first;
    std::uint8_t last;
    std::size_t continuations;
    std::uint8_t second_low;
    std::uint8_t second_high;
};

// Bytes 0x80 to 0xC1 and 0xF5 to 0xFF have no row, so lead_byte refuses them as starts. Only the
// first continuation uses the narrower range: 0xED 0xA0 fails the 0x80 to 0x9F row of 0xED.
constexpr std::array<LeadByte, 8> kLeadBytes{{
    {0xC2, 0xDF, 1, 0x80, 0xBF},
    {0xE0, 0xE0, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF},
    {0xF4, 0xF4, 3, 0x80, 0x8F},
}};

std::optional<LeadByte> lead_byte(std::uint8_t byte) {
    for (const LeadByte& lead : kLeadBytes) {
        if (byte >= lead.first && byte <= lead.last) {
            return lead;
        }
    }
    return std::nullopt;
}

// A well-formed sequence, or the maximal ill-formed prefix (at least one byte) that one
// U+FFFD replaces.
struct Sequence {
    std::size_t length;
    bool valid;
};

// On failure the length covers only the bytes accepted so far, and the failing byte is examined
// again as a new start. "E2 82" at the end of the text gives {2, false}, which becomes one U+FFFD.
Sequence scan_sequence(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::optional<LeadByte> lead = lead_byte(byte(at));
    if (!lead) {
        return {1, false};
    }
    std::size_t length = 1;
    for (std::size_t k = 0; k < lead->continuations; ++k, ++length) {
        const std::size_t i = at + length;
        const std::uint8_t low = k == 0 ? lead->second_low : std::uint8_t{0x80};
        const std::uint8_t high = k == 0 ? lead->second_high : std::uint8_t{0xBF};
        if (i >= bytes.size() || byte(i) < low || byte(i) > high) {
            return {length, false};
        }
    }
    return {length, true};
}

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
            text.push_back(bytes[at++]);
            continue;
        }
        const Sequence sequence = scan_sequence(bytes, at);
        text.append(sequence.valid ? bytes.substr(at, sequence.length) : kReplacement);
        at += sequence.length;
    }
    return text;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must be present, so a "%4" at the end and a "%zz" stay as they are.
        const bool escape = text[i] == '%' && i + 2 < text.size();
        const auto high = escape ? hex_value(text[i + 1]) : std::nullopt;
        const auto low = high ? hex_value(text[i + 2]) : std::nullopt;
        if (high && low) {
            // Decoded bytes are not scanned again, so "%2541" gives "%41", not "A".
            bytes.push_back(static_cast<char>(*high * 16 + *low));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

std::string percent_decode_lossy(std::string_view text) {
    return replace_invalid_utf8(percent_decode(text));
}

}  // namespace velto
