// Resolving a request path of the program's scheme to a file of the asset table.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets/assets.hpp"

namespace quillmere {

// Receives the lookup's debug records; an empty one discards them.
using AssetDebugLog = std::function<void(std::string_view message)>;

struct Asset {
    std::vector<std::uint8_t> bytes;
    std::string mime_type;
    // Made only with a configured content-security policy, which this program has none of.
    std::optional<std::string> content_security_policy;
};

struct AssetError {
    std::string message;  // "asset not found: " and the name
};

// A path beginning with "/" is a key already; any other gets "/" in front.
std::string asset_key_from_path(std::string_view path);

// Tries the path's name, then name + ".html", name + "/index.html" and "index.html"; a key
// that is missing and one whose stream does not decode are both a miss.
std::expected<Asset, AssetError> find_asset(const Assets& assets, std::string_view path,
                                            const AssetDebugLog& debug = {});

}  // namespace quillmere
