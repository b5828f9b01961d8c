/*
 * Turns a request path into an asset. The path becomes a decoded name, and the name expands into
 * four candidate keys tried in order. The first key that the table decodes is returned with a MIME
 * type guessed from its bytes and the requested name.
 */
#include "context/assets/find_asset.hpp"

#include <array>

#include "context/assets/mime_type.hpp"
#include "support/percent_coding.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kEntryPage = "index.html";

// The name the path stands for: no trailing "/", decoded, without its leading "/".
std::string asset_name_from_path(std::string_view path) {
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string name = velto::percent_decode_lossy(path);
    // Both "" and "/" land here, since the trailing slash is removed before decoding.
    if (name.empty()) {
        return std::string(kEntryPage);
    }
    if (name.starts_with('/')) {
        name.erase(0, 1);
    }
    return name;
}

// The name itself, then the fallbacks in the order they are tried.
std::array<std::string, 4> candidates_for(const std::string& name) {
    return {name, name + ".html", name + "/index.html", std::string(kEntryPage)};
}

}  // namespace

std::string asset_key_from_path(std::string_view path) {
    if (path.starts_with('/')) {
        return std::string(path);
    }
    return "/" + std::string(path);
}

std::expected<Asset, AssetError> find_asset(const Assets& assets, std::string_view path,
                                            const AssetDebugLog& debug) {
    const std::string name = asset_name_from_path(path);
    const std::array<std::string, 4> candidates = candidates_for(name);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (auto bytes = assets.lookup_asset(asset_key_from_path(candidates[i]))) {
            // The type follows the requested name, not the candidate that matched: "docs" served
            // from "docs.html" falls back to text/html unless its bytes are recognised.
            std::string mime_type(guess_mime_type(*bytes, name));
            return Asset{std::move(*bytes), std::move(mime_type), std::nullopt};
        }
        // No message is logged after the last candidate; its miss becomes the returned error.
        if (debug && i + 1 < candidates.size()) {
            debug("Asset `" + name + "` not found; fallback to " + candidates[i + 1]);
        }
    }
    return std::unexpected(AssetError{"asset not found: " + name});
}

}  // namespace quillmere
