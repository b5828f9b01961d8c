/*
 * Turns the updater's JSON settings object into UpdaterSettings, or into the text of the first
 * problem found. read_updater_settings looks up each known key through member, which takes a name
 * and an optional second spelling of it. It then hands each value to a reader for its shape:
 * string lists, endpoint addresses, the Windows sub-object or the install mode. Every reader
 * returns at its first error, so the caller gets one message. The scheme check on the endpoints
 * runs last, once the insecure switch has been read.
 */
#include "plugins/updater/updater_settings.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace velto {
namespace {

using Json = nlohmann::json;
template <class T>
using Result = std::expected<T, std::string>;

// The member under its key or its alias; absent when neither or null, an error when both.
Result<const Json*> member(const Json& object, std::string_view key, std::string_view alias = {}) {
    const auto first = object.find(key);
    const auto second = alias.empty() ? object.end() : object.find(alias);
    // Both spellings are looked up before null is considered, so {"installMode": null,
    // "install-mode": "quiet"} is refused as a duplicate.
    if (first != object.end() && second != object.end()) {
        return std::unexpected("duplicate field `" + std::string(key) + "`");
    }
    const auto found = first != object.end() ? first : second;
    // A null value counts as absent, so an optional field keeps its default and a required one is
    // reported missing.
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

std::string invalid_type(const Json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " +
           std::string(expected);
}

Result<std::vector<std::string>> read_texts(const Json& value) {
    if (!value.is_array()) {
        return std::unexpected(invalid_type(value, "a sequence"));
    }
    std::vector<std::string> texts;
    for (const Json& item : value) {
        if (!item.is_string()) {
            return std::unexpected(invalid_type(item, "a string"));
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// Matching is exact and case-sensitive. A non-string such as 3 also ends in the "unknown variant"
// message.
Result<InstallMode> read_install_mode(const Json& value) {
    static constexpr std::array<std::pair<std::string_view, InstallMode>, 3> kModes{{
        {"basicUi", InstallMode::basic_ui},
        {"quiet", InstallMode::quiet},
        {"passive", InstallMode::passive},
    }};
    if (value.is_string()) {
        for (const auto& [name, mode] : kModes) {
            if (value.get<std::string>() == name) {
                return mode;
            }
        }
    }
    // dump() writes a string with its quotes, so "Quiet" is reported as: unknown variant "Quiet".
    return std::unexpected("unknown variant " + value.dump() +
                           ", expected one of `basicUi`, `quiet`, `passive`");
}

Result<WindowsUpdaterSettings> read_windows(const Json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "struct WindowsConfig"));
    }
    // When installMode is absent, install_mode stays at the default set in the struct.
    WindowsUpdaterSettings windows;
    auto args = member(value, "installerArgs", "installer-args");
    if (!args) {
        return std::unexpected(args.error());
    }
    if (*args) {
        auto texts = read_texts(**args);
        if (!texts) {
            return std::unexpected(texts.error());
        }
        windows.installer_args = std::move(*texts);
    }
    auto mode = member(value, "installMode", "install-mode");
    if (!mode) {
        return std::unexpected(mode.error());
    }
    if (*mode) {
        auto parsed = read_install_mode(**mode);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        windows.install_mode = *parsed;
    }
    return windows;
}

Result<std::vector<Url>> read_endpoints(const Json& value) {
    auto texts = read_texts(value);
    if (!texts) {
        return std::unexpected(texts.error());
    }
    std::vector<Url> endpoints;
    for (const std::string& text : *texts) {
        auto url = parse_web_address(text);
        if (!url) {
            // The first address that does not parse ends the whole read, with that parser's
            // message.
            return std::unexpected(url.error().message);
        }
        endpoints.push_back(std::move(*url));
    }
    return endpoints;
}

Result<void> check_secure_endpoints(const UpdaterSettings& settings) {
    if (settings.dangerous_insecure_transport_protocol) {
        return {};
    }
    for (const Url& endpoint : settings.endpoints) {
        // The scheme must equal "https" exactly, so one "http" endpoint refuses the settings. An
        // empty endpoint list passes.
        if (endpoint.scheme != "https") {
            return std::unexpected(
                "The configured updater endpoint must use a secure protocol like `https`.");
        }
    }
    return {};
}

}  // namespace

std::expected<UpdaterSettings, std::string> read_updater_settings(const Json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "struct Config"));
    }
    UpdaterSettings settings;
    auto endpoints = member(value, "endpoints");
    auto pubkey = member(value, "pubkey");
    auto windows = member(value, "windows");
    auto insecure = member(value, "dangerousInsecureTransportProtocol",
                           "dangerous-insecure-transport-protocol");
    // Every lookup is checked before any value is read, so a duplicate key is reported ahead of a
    // bad value in an earlier field.
    for (const auto* lookup : {&endpoints, &pubkey, &windows, &insecure}) {
        if (!*lookup) {
            return std::unexpected(lookup->error());
        }
    }
    if (*endpoints) {
        auto parsed = read_endpoints(**endpoints);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        settings.endpoints = std::move(*parsed);
    }
    // pubkey is the one required field; a null pubkey gives this same message.
    if (!*pubkey) {
        return std::unexpected("missing field `pubkey`");
    }
    if (!(*pubkey)->is_string()) {
        return std::unexpected(invalid_type(**pubkey, "a string"));
    }
    settings.pubkey = (*pubkey)->get<std::string>();
    if (*windows) {
        auto parsed = read_windows(**windows);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        settings.windows = std::move(*parsed);
    }
    if (*insecure) {
        if (!(*insecure)->is_boolean()) {
            return std::unexpected(invalid_type(**insecure, "a boolean"));
        }
        settings.dangerous_insecure_transport_protocol = (*insecure)->get<bool>();
    }
    // This check must come after the insecure switch is read, because the switch skips it.
    if (auto secure = check_secure_endpoints(settings); !secure) {
        return std::unexpected(secure.error());
    }
    return settings;
}

}  // namespace velto
