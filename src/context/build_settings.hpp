// Settings for the build and development tooling; the shell reads only the front-end location.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/url.hpp"

namespace quillmere {

// A directory of built files is served as the program's own pages under "velto://localhost";
// a web address would be loaded as it is.
using FrontendLocation = std::variant<velto::Url, std::filesystem::path>;

struct BuildSettings {
    std::optional<velto::Url> development_url;
    std::optional<FrontendLocation> frontend_dist;
    std::optional<std::string> before_dev_command;
    std::optional<std::string> before_build_command;
    std::vector<std::string> features;
    bool remove_unused_commands = false;

    bool operator==(const BuildSettings&) const = default;
};

}  // namespace quillmere
