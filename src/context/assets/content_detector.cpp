/*
 * Identifies binary formats by testing the leading bytes against a fixed list of signatures, each
 * a pattern at an offset compared under a mask. The first signature that matches decides the type,
 * and no match gives none.
 */
#include "context/assets/content_detector.hpp"

#include <array>

namespace quillmere {
namespace {

using namespace std::string_view_literals;

// Bytes at `offset` must equal `pattern` where `mask` has bits set; a mask byte of 0 makes
// that byte a wildcard.
struct Signature {
    std::size_t offset;
    std::string_view pattern;
    std::string_view mask;
    std::string_view type;
};

constexpr std::string_view kAll = "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv;

// Order matters: detect_content_type returns on the first match, so an earlier signature wins over
// any later one that also fits.
constexpr std::array kSignatures{
    Signature{0, "\x89PNG\r\n\x1A\n"sv, kAll, "image/png"},
    Signature{0, "\xFF\xD8\xFF"sv, kAll, "image/jpeg"},
    Signature{0, "GIF87a"sv, kAll, "image/gif"},
    Signature{0, "GIF89a"sv, kAll, "image/gif"},
    Signature{0, "RIFF\0\0\0\0WEBP"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF"sv, "image/webp"},
    Signature{0, "\0\0\1\0"sv, kAll, "image/vnd.microsoft.icon"},
    Signature{0, "ID3"sv, kAll, "audio/mpeg"},
    // MPEG audio frame sync (11 bits) with layer III, as in a headerless MP3.
    Signature{0, "\xFF\xE2"sv, "\xFF\xE6"sv, "audio/mpeg"},
    Signature{4, "ftyp"sv, kAll, "video/mp4"},
    Signature{0, "wOFF"sv, kAll, "font/woff"},
    Signature{0, "wOF2"sv, kAll, "font/woff2"},
    Signature{0, "%PDF-"sv, kAll, "application/pdf"},
    Signature{0, "\x1F\x8B"sv, kAll, "application/gzip"},
    Signature{0, "PK\x03\x04"sv, kAll, "application/zip"},
    Signature{0, "PK\x05\x06"sv, kAll, "application/zip"},
};

// This runs at compile time. matches reads mask[i] for every pattern byte, so each mask must be at
// least as long as its pattern, and a new signature with a short mask fails the build.
constexpr bool masks_cover_patterns() {
    for (const Signature& signature : kSignatures) {
        if (signature.mask.size() < signature.pattern.size()) {
            return false;
        }
    }
    return true;
}
static_assert(masks_cover_patterns());

bool matches(const Signature& signature, std::span<const std::uint8_t> bytes) {
    // Input that is too short never matches; e.g. a 4-byte pattern at offset 4 needs at least 8
    // bytes.
    if (bytes.size() < signature.offset + signature.pattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < signature.pattern.size(); ++i) {
        const auto mask = static_cast<std::uint8_t>(signature.mask[i]);
        const auto want = static_cast<std::uint8_t>(signature.pattern[i]);
        // Both sides are masked, so only the bits the mask keeps are compared.
        if ((bytes[signature.offset + i] & mask) != (want & mask)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string_view> detect_content_type(std::span<const std::uint8_t> bytes) {
    for (const Signature& signature : kSignatures) {
        if (matches(signature, bytes)) {
            return signature.type;
        }
    }
    return std::nullopt;
}

}  // namespace quillmere
