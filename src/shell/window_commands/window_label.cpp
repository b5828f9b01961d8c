#include "shell/window_commands/window_label.hpp"

#include <locale.h>

#include <cstdint>
#include <cwctype>
#include <optional>

namespace velto {

namespace {

// glibc's built-in UTF-8 locale classes letters and digits by the Unicode tables; it is made
// once and never changed, and the process's own locale stays untouched.
locale_t unicode_classes() {
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return classes;
}

// Decodes one UTF-8 sequence at `at`, moving it past; none for a malformed one.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (at + length > text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3F);
    }
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return point;
}

bool is_label_character(char32_t point) {
    if (point == U'-' || point == U'/' || point == U':' || point == U'_') {
        return true;
    }
    const auto classes = unicode_classes();
    if (classes == locale_t{}) {
        // Without the tables only the ASCII letters and digits are known.
        return point < 0x80 && std::iswalnum(static_cast<wint_t>(point)) != 0;
    }
    return iswalnum_l(static_cast<wint_t>(point), classes) != 0;
}

}  // namespace

bool is_valid_label(std::string_view label) {
    std::size_t at = 0;
    while (at < label.size()) {
        const auto point = next_code_point(label, at);
        if (!point || !is_label_character(*point)) {
            return false;
        }
    }
    return true;
}

}  // namespace velto
