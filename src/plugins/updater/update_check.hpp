// One check of the update feed: the endpoint loop, the manifest and the release rule.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/http_headers.hpp"
#include "plugins/updater/http_client.hpp"
#include "plugins/updater/pending_update.hpp"
#include "plugins/updater/proxy_resolution.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

namespace velto {

enum class ReleaseRule { newer, different };

// A manifest holds a version, a date, release notes and an address and a signature for each
// platform: a few KiB. The bound is hundreds of times that, and keeps the costliest manifests
// (hundreds of thousands of empty arrays, platform keys or version parts) under 100 MiB and
// about a second, from the text through the parsed value to its copies in the answer and the
// page's handle.
inline constexpr std::uint64_t kManifestMaxBytes = 2 * 1024 * 1024;

struct UpdateCheck {
    std::vector<Url> endpoints;
    SemanticVersion current_version;
    std::string arch;
    std::string target;
    std::string platform_key;
    platform::HeaderList headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<Url> proxy;
    ReleaseRule rule = ReleaseRule::newer;
    std::filesystem::path bundle_path;
    std::string public_key;
};

// What every request of the updater is sent with besides its own settings.
struct UpdaterTransport {
    std::string_view trusted_roots;  // PEM
    EnvironmentLookup environment;   // for the proxy variables
    StallBound stall;
};

bool offers_update(ReleaseRule rule, const SemanticVersion& release,
                   const SemanticVersion& current);

// None when no update is offered; else the update, or the text the page gets.
std::expected<std::optional<PendingUpdate>, std::string> check_for_update(
    const UpdateCheck& check, const UpdaterTransport& transport);

}  // namespace velto
