// Verification of an update archive's minisign signature (Ed25519) with the configured key.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velto {

// `public_key` and `signature` are the base64 texts of a minisign public-key file and of a
// signature file. "Ed" signs the bytes, "ED" their BLAKE2b-512 hash; both are accepted. The
// global signature over the signature and the trusted comment is checked as well.
std::expected<void, std::string> verify_update_signature(std::span<const std::uint8_t> archive,
                                                         std::string_view signature,
                                                         std::string_view public_key);

}  // namespace velto
