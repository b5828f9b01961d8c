/*
 * Stores a command's grant list under its full name, replacing any list already there.
 */
#include "context/access/command_grant.hpp"

namespace quillmere {

void insert_command_grants(CommandGrantMap& map, std::string command,
                           std::vector<CommandGrant> grants) {
    map.insert_or_assign(std::move(command), std::move(grants));
}

}  // namespace quillmere
