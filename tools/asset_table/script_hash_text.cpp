/*
 * Hashes a script's bytes with libsodium's SHA-256, base64-encodes the digest and wraps it as the
 * quoted sha256- source text that a content-security-policy hash list takes.
 */
#include "asset_table/script_hash_text.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace quillmere {

std::string script_hash_text(std::span<const std::uint8_t> contents) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), contents.data(), contents.size());
    constexpr std::size_t kBase64Size =
        sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL);
    // The encoded-length macro counts a terminating zero, which ends the std::string below.
    std::array<char, kBase64Size> base64{};
    sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64.data()) + "'";
}

}  // namespace quillmere
