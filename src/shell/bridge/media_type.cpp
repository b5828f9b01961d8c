/*
 * Extracts the lower-cased "type/subtype" from a Content-Type value. It trims HTTP whitespace,
 * splits at the first slash, drops everything from the first ';', and accepts the result only when
 * both halves are non-empty tokens.
 */
#include "shell/bridge/media_type.hpp"

#include <algorithm>
#include <string_view>

namespace velto {

namespace {

constexpr std::string_view kHttpWhitespace = " \t\r\n";
// Together with ASCII letters and digits, these are the only characters is_token accepts.
constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";

bool is_token(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               kTokenSymbols.find(c) != std::string_view::npos;
    });
}

std::string_view trim_trailing(std::string_view text) {
    const std::size_t last = text.find_last_not_of(kHttpWhitespace);
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view trim_http_whitespace(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kHttpWhitespace);
    return first == std::string_view::npos ? std::string_view{} : trim_trailing(text.substr(first));
}

std::string ascii_lowercase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

}  // namespace

std::optional<std::string> media_type_essence(std::string_view text) {
    text = trim_http_whitespace(text);
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view type = text.substr(0, slash);
    std::string_view subtype = text.substr(slash + 1);
    // Example: " Text/Plain ; charset=UTF-8" trims to "Text/Plain ; charset=UTF-8". Its subtype
    // "Plain ; charset=UTF-8" is cut to "Plain " and trimmed to "Plain", which gives "text/plain".
    // Whitespace inside a half would fail is_token.
    subtype = trim_trailing(subtype.substr(0, subtype.find(';')));
    if (!is_token(type) || !is_token(subtype)) {
        return std::nullopt;
    }
    return ascii_lowercase(type) + "/" + ascii_lowercase(subtype);
}

}  // namespace velto
