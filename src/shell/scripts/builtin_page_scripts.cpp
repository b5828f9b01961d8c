/*
 * Maps a built-in plug-in's name to its page script, rendered to a string, by a linear search of a
 * fixed four-entry table; any other name gives nothing.
 */
#include <string>

#include "shell/scripts/page_scripts.hpp"

namespace velto {

std::optional<std::string> builtin_plugin_page_script(std::string_view plugin) {
    struct BuiltinScript {
        std::string_view plugin;
        std::string (*render)();
    };
    // Captureless lambdas convert to plain function pointers, so the table can be static
    // constexpr.
    static constexpr BuiltinScript kScripts[] = {
        {"path", [] { return std::string(path_plugin_script()); }},
        {"event", [] { return std::string(event_plugin_script()); }},
        {"window", render_drag_region_script},
        {"webview", [] { return std::string(print_script()); }},
    };
    for (const BuiltinScript& entry : kScripts) {
        if (entry.plugin == plugin) {
            return entry.render();
        }
    }
    return std::nullopt;
}

}  // namespace velto
