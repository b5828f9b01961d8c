// A plug-in constructor's last step: a plug-in the shell refuses cannot start the program.
#pragma once

#include <expected>

#include "shell/builder/plugin_builder.hpp"
#include "support/fatal_error.hpp"

namespace velto {

inline PluginInstance valid_plugin(PluginBuilder&& builder) {
    auto plugin = finish_plugin(std::move(builder));
    if (!plugin) {
        throw FatalError("valid plugin: " + plugin.error().message);
    }
    return std::move(*plugin);
}

}  // namespace velto
