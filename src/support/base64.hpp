// Standard base64 (RFC 4648 alphabet, "=" padding required and canonical).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

// The bytes, or the reason: "Invalid symbol {byte}, offset {offset}.", "Invalid input length:
// {length}", "Invalid last symbol {byte}, offset {offset}." or "Invalid padding".
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace velto
