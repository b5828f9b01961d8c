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
    if (name.empty()) {
        return std::string(kEntryPage);
    }
    if (name.starts_with('/')) {
        name.erase(0, 1);
    }
    return name;
}

struct Candidate {
    std::string name;
    std::string_view next;  // what a miss falls back to, as the debug record says it
};

std::array<Candidate, 4> candidates_for(const std::string& name) {
    return {{
        {name, ".html"},
        {name + ".html", "/index.html"},
        {name + "/index.html", kEntryPage},
        {std::string(kEntryPage), {}},
    }};
}

std::string fallback_message(const std::string& name, std::string_view next) {
    std::string message = "Asset `" + name + "` not found; fallback to ";
    message += next == kEntryPage ? std::string(kEntryPage) : name + std::string(next);
    return message;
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
    for (const Candidate& candidate : candidates_for(name)) {
        if (auto bytes = assets.lookup_asset(asset_key_from_path(candidate.name))) {
            std::string mime_type(guess_mime_type(*bytes, name));
            return Asset{std::move(*bytes), std::move(mime_type), std::nullopt};
        }
        if (debug && !candidate.next.empty()) {
            debug(fallback_message(name, candidate.next));
        }
    }
    return std::unexpected(AssetError{"asset not found: " + name});
}

}  // namespace quillmere
