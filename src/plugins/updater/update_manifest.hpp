// The document an update endpoint answers with, in its single- and multi-platform shapes.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/updater/release_date.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

namespace velto {

struct ManifestTarget {
    Url url;
    std::string signature;
};

struct UpdateManifest {
    SemanticVersion version;
    std::optional<std::string> notes;
    std::optional<ReleaseDate> pub_date;
    // Multi-platform shape: the entries by platform key; single-platform: the one target
    // under no key.
    std::optional<std::map<std::string, ManifestTarget>> platforms;
    std::optional<ManifestTarget> single;
};

// Reads the document; the reason is the reader's text ("missing field `version`",
// "duplicate field `version`", "invalid value for `pub_date`: ...", ...).
std::expected<UpdateManifest, std::string> read_update_manifest(const nlohmann::json& document);

// The target for the platform key: the single-platform one, or the entry under the key, else
// "the platform `{key}` was not found on the response `platforms` object".
std::expected<ManifestTarget, std::string> manifest_target(const UpdateManifest& manifest,
                                                           const std::string& platform_key);

}  // namespace velto
