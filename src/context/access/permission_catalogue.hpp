// Every permission that could be granted to pages, one manifest per command group. Nothing
// reads it once the access rules hold it: the grants alone decide.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access/scope_item.hpp"

namespace quillmere {

struct PermissionRecord {
    std::optional<std::uint64_t> version{};  // never 0 when present
    std::string identifier{};
    std::optional<std::string> description{};
    std::vector<std::string> commands_allowed{};  // bare command names ("app_hide")
    std::vector<std::string> commands_denied{};
    std::optional<std::vector<ScopeItem>> scope_allow{};
    std::optional<std::vector<ScopeItem>> scope_deny{};
    std::optional<std::vector<std::string>> platforms{};

    bool operator==(const PermissionRecord&) const = default;
};

struct PermissionGroup {
    std::string identifier{};
    std::string description{};
    // In the order written; a member with colons names another manifest's permission or
    // group: "core:app:default".
    std::vector<std::string> members{};

    bool operator==(const PermissionGroup&) const = default;
};

using PermissionMap = std::map<std::string, PermissionRecord, std::less<>>;

struct PluginPermissions {
    std::optional<PermissionGroup> default_group{};
    PermissionMap permissions{};  // by identifier
    std::map<std::string, PermissionGroup, std::less<>> further_groups{};
    std::optional<nlohmann::json> global_scope_schema{};

    bool operator==(const PluginPermissions&) const = default;
};

// Manifest key ("core:window", "notification") to its manifest.
using PermissionCatalogue = std::map<std::string, PluginPermissions, std::less<>>;

// Both replace an entry already under the key.
void insert_permission(PermissionMap& permissions, PermissionRecord record);
void insert_plugin_permissions(PermissionCatalogue& catalogue, std::string key,
                               PluginPermissions manifest);

}  // namespace quillmere
