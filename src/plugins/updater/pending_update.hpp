// An update that "check" offered, held in the calling web view's handle table.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/api/http_headers.hpp"
#include "plugins/updater/release_date.hpp"
#include "support/url.hpp"

namespace velto {

struct PendingUpdate {
    std::string current_version;
    std::string version;
    std::optional<ReleaseDate> date;
    std::optional<std::string> notes;
    nlohmann::json raw_manifest;
    Url download_url;
    std::string signature;
    std::string target;
    std::filesystem::path bundle_path;
    platform::HeaderList headers;                      // the page's own, without the default Accept
    std::optional<std::chrono::milliseconds> timeout;  // a check's time-out does not carry over
    std::optional<Url> proxy;
    std::string public_key;
};

}  // namespace velto
