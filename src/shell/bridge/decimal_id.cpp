/*
 * Parses the ids that pages write into requests and checks header values for plain printable text.
 */
#include "shell/bridge/decimal_id.hpp"

#include <algorithm>
#include <charconv>

namespace velto {

std::optional<std::uint32_t> parse_decimal_id(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // A bare "+" leaves the text empty and is refused here.
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value past 32 bits, such as "4294967296", makes from_chars report out of range, and none
    // is returned.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool is_visible_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

}  // namespace velto
