// Z85 text encoding (ZeroMQ RFC 32): four bytes become five printable characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velto {

// The input length must be a multiple of 4; anything else is a caller's bug and raises a
// FatalError rather than producing text that no decoder accepts.
std::string encode_z85(std::span<const std::uint8_t> bytes);

}  // namespace velto
