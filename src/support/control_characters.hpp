// Control characters: the C0 range (U+0000 to U+001F) and DEL (U+007F). A link or file target
// holding one means something else to the programs it reaches (a C string ends at NUL,
// xdg-open reads a line feed as the end of its target), so targets with one are refused.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace velto {

constexpr bool is_control_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// The byte offset of the first control character of `text`, or none.
constexpr std::optional<std::size_t> first_control_character(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size(); ++offset) {
        if (is_control_character(text[offset])) {
            return offset;
        }
    }
    return std::nullopt;
}

}  // namespace velto
