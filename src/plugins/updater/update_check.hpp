// One check of the update feed: the endpoint loop, the manifest and the release rule.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/http_headers.hpp"
#include "plugins/updater/pending_update.hpp"
#include "plugins/updater/proxy_resolution.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

namespace velto {

enum class ReleaseRule { newer, different };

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
};

bool offers_update(ReleaseRule rule, const SemanticVersion& release,
                   const SemanticVersion& current);

// None when no update is offered; else the update, or the text the page gets.
std::expected<std::optional<PendingUpdate>, std::string> check_for_update(
    const UpdateCheck& check, const UpdaterTransport& transport);

}  // namespace velto
