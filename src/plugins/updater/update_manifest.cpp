/*
 * Turns a parsed update document into an UpdateManifest and picks the target for a platform.
 * read_update_manifest requires an object and reads the version from "version" or "name", then
 * optional notes and pub_date. It then reads either the platforms map or, when that is absent or
 * null, the top-level url and signature. After a successful read, exactly one of platforms and
 * single is set, and manifest_target depends on that. Every failure is returned as text for the
 * page, with checks made before each value is converted.
 */
#include "plugins/updater/update_manifest.hpp"

#include <string_view>

namespace velto {
namespace {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;

// A member; null counts as absent.
const Json* optional_member(const Json& object, std::string_view key) {
    // A null member reads as absent, so {"notes": null} gives no notes.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// Uses the library's type name: a number where text is needed gives "invalid type: number,
// expected a string".
std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " +
           std::string(expected);
}

Result<std::string> text_of(const Json& value) {
    if (!value.is_string()) {
        return std::unexpected(invalid_type(value, "a string"));
    }
    return value.get<std::string>();
}

Result<SemanticVersion> read_version(const Json& object) {
    // contains also counts null members, so having both keys is a duplicate even if one is null,
    // and a null version fails in text_of as a type error.
    const bool has_version = object.contains("version");
    if (has_version && object.contains("name")) {
        return std::unexpected("duplicate field `version`");
    }
    const auto found = object.find(has_version ? "version" : "name");
    if (found == object.end()) {
        return std::unexpected("missing field `version`");
    }
    auto text = text_of(*found);
    if (!text) {
        return std::unexpected(text.error());
    }
    std::string_view version = *text;
    // Every leading "v" is removed, so "vv1.2.3" reads as 1.2.3.
    while (version.starts_with('v')) {
        version.remove_prefix(1);
    }
    auto parsed = read_semantic_version(version);
    if (!parsed) {
        return std::unexpected(parsed.error().message);
    }
    return std::move(*parsed);
}

Result<Url> read_url(const Json& value) {
    auto text = text_of(value);
    if (!text) {
        return std::unexpected(text.error());
    }
    auto url = parse_web_address(*text);
    if (!url) {
        return std::unexpected(url.error().message);
    }
    return std::move(*url);
}

Result<ManifestTarget> read_target(const Json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "struct ReleaseManifestPlatform"));
    }
    // Both fields must be present and non-null before either is parsed, so a missing signature is
    // reported even when the url is also malformed.
    const Json* url = optional_member(value, "url");
    if (url == nullptr) {
        return std::unexpected("missing field `url`");
    }
    const Json* signature = optional_member(value, "signature");
    if (signature == nullptr) {
        return std::unexpected("missing field `signature`");
    }
    auto parsed_url = read_url(*url);
    if (!parsed_url) {
        return std::unexpected(parsed_url.error());
    }
    auto text = text_of(*signature);
    if (!text) {
        return std::unexpected(text.error());
    }
    return ManifestTarget{std::move(*parsed_url), std::move(*text)};
}

Result<std::map<std::string, ManifestTarget>> read_platforms(const Json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "a map"));
    }
    std::map<std::string, ManifestTarget> platforms;
    // The first bad entry ends the read and its text is returned without the platform key.
    for (const auto& [key, entry] : value.items()) {
        auto target = read_target(entry);
        if (!target) {
            return std::unexpected(target.error());
        }
        platforms.emplace(key, std::move(*target));
    }
    return platforms;
}

// An absent or null top-level field gets its own updater-response text here.
Result<ManifestTarget> read_single_target(const Json& object) {
    const Json* url = optional_member(object, "url");
    if (url == nullptr) {
        return std::unexpected("the `url` field was not set on the updater response");
    }
    const Json* signature = optional_member(object, "signature");
    if (signature == nullptr) {
        return std::unexpected("the `signature` field was not set on the updater response");
    }
    // The two fields are repacked into a small object so their types and values go through the
    // same checks and texts as a platform entry.
    return read_target(Json{{"url", *url}, {"signature", *signature}});
}

}  // namespace

std::expected<UpdateManifest, std::string> read_update_manifest(const Json& document) {
    if (!document.is_object()) {
        return std::unexpected(invalid_type(document, "struct RemoteRelease"));
    }
    UpdateManifest manifest;
    // Fields are read in a fixed order, so a document with several faults reports the first one
    // among version, notes, pub_date and targets.
    auto version = read_version(document);
    if (!version) {
        return std::unexpected(version.error());
    }
    manifest.version = std::move(*version);
    if (const Json* notes = optional_member(document, "notes")) {
        auto text = text_of(*notes);
        if (!text) {
            return std::unexpected(text.error());
        }
        manifest.notes = std::move(*text);
    }
    if (const Json* date = optional_member(document, "pub_date")) {
        auto text = text_of(*date);
        if (!text) {
            return std::unexpected(text.error());
        }
        auto parsed = read_release_date(*text);
        if (!parsed) {
            return std::unexpected("invalid value for `pub_date`: " + parsed.error());
        }
        manifest.pub_date = std::move(*parsed);
    }
    // A null platforms counts as absent and leads to the single-target shape.
    if (const Json* platforms = optional_member(document, "platforms")) {
        auto parsed = read_platforms(*platforms);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        manifest.platforms = std::move(*parsed);
        // In the multi-platform shape, top-level url and signature are not read.
        return manifest;
    }
    auto single = read_single_target(document);
    if (!single) {
        return std::unexpected(single.error());
    }
    manifest.single = std::move(*single);
    return manifest;
}

std::expected<ManifestTarget, std::string> manifest_target(const UpdateManifest& manifest,
                                                           const std::string& platform_key) {
    if (manifest.single) {
        return *manifest.single;
    }
    // platforms is dereferenced without a check; this relies on read_update_manifest setting it
    // whenever single is unset.
    const auto found = manifest.platforms->find(platform_key);
    if (found == manifest.platforms->end()) {
        return std::unexpected("the platform `" + platform_key +
                               "` was not found on the response `platforms` object");
    }
    return found->second;
}

}  // namespace velto
