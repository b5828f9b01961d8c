// Recognises binary file formats by their leading bytes. It never guesses on text, so text
// files get their type from their names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere {

std::optional<std::string_view> detect_content_type(std::span<const std::uint8_t> bytes);

}  // namespace quillmere
