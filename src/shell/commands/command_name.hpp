// The parts of a full command name.
#pragma once

#include <optional>
#include <string_view>

namespace velto {

struct PluginCommandName {
    std::string_view plugin;   // after "plugin:", up to the first "|"
    std::string_view command;  // between the first and a second "|"; empty without a "|"
};

// None for a name that does not begin with exactly "plugin:": a command of the application.
std::optional<PluginCommandName> split_command_name(std::string_view name);

}  // namespace velto
