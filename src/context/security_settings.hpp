// How the shell protects and serves the program's own pages.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillmere {

// Access to local files through the shell's file scheme.
struct AssetProtocolSettings {
    bool enabled = false;
    std::vector<std::string> allowed_paths;
    bool operator==(const AssetProtocolSettings&) const = default;
};

// Pages run in an isolated frame first when this is set.
struct IsolationSettings {
    std::filesystem::path directory;
    bool operator==(const IsolationSettings&) const = default;
};

// Either a flag for every directive or the directives left as written.
using PolicyChangeExemptions = std::variant<bool, std::vector<std::string>>;

struct SecuritySettings {
    // Absent: the program's own pages are served without a policy header.
    std::optional<std::string> content_security_policy;
    std::optional<std::string> development_content_security_policy;
    std::optional<std::map<std::string, std::string>> extra_response_headers;
    // The access rules come from their own tables, not from here.
    std::vector<std::string> capabilities;
    PolicyChangeExemptions policy_change_exemptions = false;
    AssetProtocolSettings asset_protocol;
    // Absent: the plain page pattern.
    std::optional<IsolationSettings> isolation;
    bool freeze_prototype = false;

    bool operator==(const SecuritySettings&) const = default;
};

}  // namespace quillmere
