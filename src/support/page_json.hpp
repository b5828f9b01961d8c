// The one reader for JSON that a page sends: whatever the JSON library refuses it with (a parse
// error, a number out of range such as 1e400, a type error) comes back as the reader's text, and
// so does a text nested deeper than every walk over the value can afford.
#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// Arrays and objects inside one another, at most. The web client nests its payloads less than
// ten deep. Copying and writing a value recurse once a level, with up to 150 bytes of stack a
// level (3 KiB under the sanitizers), so a walk of this many levels takes under 100 KiB (2 MiB)
// of the 8 MiB stack of a worker thread or the main thread, the smallest that walk page JSON.
inline constexpr std::size_t kPageJsonMaxDepth = 512;

// The refusal of a text nested deeper than the bound; none for any other text, JSON or not.
std::optional<std::string> too_deep_for_page_json(std::string_view text);

inline std::expected<nlohmann::json, std::string> read_page_json(std::string_view text) try {
    if (auto refusal = too_deep_for_page_json(text)) {
        return std::unexpected(std::move(*refusal));
    }
    return nlohmann::json::parse(text);
} catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
}

}  // namespace velto
