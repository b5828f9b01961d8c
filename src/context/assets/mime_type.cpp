/*
 * Picks a MIME type for an asset, first from content signatures and otherwise from the name's
 * extension, looked up in a fixed table.
 */
#include "context/assets/mime_type.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "context/assets/content_detector.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kFallbackType = "text/html";

constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypesByExtension{{
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
}};

}  // namespace

std::string_view mime_type_from_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A name with no '.' is looked up whole, so "css" maps like "a.css"; "a.CSS" is not found and
    // gets text/html.
    const std::string_view extension = dot == std::string_view::npos ? name : name.substr(dot + 1);
    const auto* found = std::ranges::find(kTypesByExtension, extension,
                                          &std::pair<std::string_view, std::string_view>::first);
    return found == kTypesByExtension.end() ? kFallbackType : found->second;
}

std::string_view guess_mime_type(std::span<const std::uint8_t> bytes, std::string_view name) {
    // A name ending in ".svg" skips content detection entirely and takes image/svg+xml from the
    // table.
    if (!name.ends_with(".svg")) {
        const std::optional<std::string_view> detected = detect_content_type(bytes);
        if (detected && *detected != "text/plain") {
            return *detected;
        }
    }
    // This is also reached when the bytes match no signature.
    return mime_type_from_name(name);
}

}  // namespace quillmere
