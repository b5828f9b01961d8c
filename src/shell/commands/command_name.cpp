/*
 * Splits a full name of the form "plugin:{plugin}|{command}" into views of the caller's text, so
 * the result is valid only while that text lives.
 */
#include "shell/commands/command_name.hpp"

namespace velto {

std::optional<PluginCommandName> split_command_name(std::string_view name) {
    constexpr std::string_view kPrefix = "plugin:";
    if (!name.starts_with(kPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    const std::size_t bar = name.find('|');
    if (bar == std::string_view::npos) {
        return PluginCommandName{name, {}};
    }
    std::string_view command = name.substr(bar + 1);
    // Anything after a second bar is dropped: "plugin:a|b|c" gives plugin "a" and command "b".
    return PluginCommandName{name.substr(0, bar), command.substr(0, command.find('|'))};
}

}  // namespace velto
