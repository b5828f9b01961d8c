// The permission catalogue carried by the program: the shell's nine command groups, "core"
// gathering their default groups, and the four plug-ins.
#pragma once

#include "context/access/permission_catalogue.hpp"

namespace quillmere {

PermissionCatalogue build_permission_catalogue();

}  // namespace quillmere
