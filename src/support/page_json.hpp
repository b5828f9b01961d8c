// The one reader for JSON that a page sends: whatever the JSON library refuses it with (a parse
// error, a number out of range such as 1e400, a type error) comes back as the reader's text.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace velto {

inline std::expected<nlohmann::json, std::string> read_page_json(std::string_view text) try {
    return nlohmann::json::parse(text);
} catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(error.what()));
}

}  // namespace velto
