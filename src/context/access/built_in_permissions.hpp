// The permission catalogue carried by the program: the shell's nine command groups, "core"
// gathering their default groups, and the four plug-ins.
#pragma once

#include <span>
#include <string_view>

#include "context/access/permission_catalogue.hpp"

namespace quillmere {

PermissionCatalogue build_permission_catalogue();

// The commands a manifest gives allow- and deny- records, in byte order; empty for an
// unknown key. Command handlers use it to know every name of their group.
std::span<const std::string_view> manifest_commands(std::string_view key);

}  // namespace quillmere
