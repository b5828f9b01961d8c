/*
 * Keyed insertion for permission records and whole manifests into their maps.
 */
#include "context/access/permission_catalogue.hpp"

namespace quillmere {

void insert_permission(PermissionMap& permissions, PermissionRecord record) {
    // The key is copied out before the call, because the record itself is moved into the map in
    // the same call.
    std::string key = record.identifier;
    permissions.insert_or_assign(std::move(key), std::move(record));
}

void insert_plugin_permissions(PermissionCatalogue& catalogue, std::string key,
                               PluginPermissions manifest) {
    catalogue.insert_or_assign(std::move(key), std::move(manifest));
}

}  // namespace quillmere
