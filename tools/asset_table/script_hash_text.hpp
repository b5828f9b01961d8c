// The content-security-policy source text of a script.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillmere {

// "'sha256-" + standard base64 of the SHA-256 digest + "'", 53 characters.
std::string script_hash_text(std::span<const std::uint8_t> contents);

}  // namespace quillmere
