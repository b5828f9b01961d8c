/*
 * Fills a command table's remaining manifest names with the not-in-this-build answer.
 */
#include "shell/window_commands/command_table.hpp"

#include "context/access/built_in_permissions.hpp"

namespace velto {

void add_unbuilt_commands(CommandTable& table, std::string_view manifest, std::string_view absent) {
    for (const std::string_view name : quillmere::manifest_commands(manifest)) {
        if (name != absent) {
            // emplace leaves a name that is already present alone, so real handlers listed first
            // are kept.
            table.emplace(std::string(name), not_in_this_build_command);
        }
    }
}

}  // namespace velto
