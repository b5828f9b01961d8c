// Callback, error, channel and data ids as pages write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velto {

// An unsigned 32-bit decimal number, digits only after an optional leading "+".
std::optional<std::uint32_t> parse_decimal_id(std::string_view text);

// Tab and the characters 0x20 to 0x7E: what a header value must hold to be read as text.
bool is_visible_ascii(std::string_view text);

}  // namespace velto
