// The scripts every web view gets at document start, main frame only, and their rendering.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/access/access_check.hpp"

namespace velto {

inline constexpr std::string_view kPageSystemName = "macos";
using quillmere::kChannelFetchCommand;

// Rendered once per launch with the bridge key; every web view shares the result.
std::string render_ipc_client_script(std::string_view bridge_key);

// Rendered per web view: the labels become JSON strings.
std::string render_metadata_script(std::string_view window_label, std::string_view webview_label);

// CoreScript alone, rendered with the system name and protocol scheme.
std::string render_core_script();

// FreezeScript, IpcRouterScript, CoreScript and EventDispatchScript in one function.
std::string render_page_init_script();

// Page scripts of the built-in plug-ins, unwrapped; the shell's plug-ins carry them.
std::string_view path_plugin_script();
std::string_view event_plugin_script();   // "event"
std::string render_drag_region_script();  // "window"
std::string_view print_script();          // "webview"
// One of those four by plug-in name; none for another name.
std::optional<std::string> builtin_plugin_page_script(std::string_view plugin);

// "(function () { <script> })();"
std::string wrap_plugin_script(std::string_view script);

// The injection list in its fixed order: PageBridgeScript, BootstrapScript, the client
// script, MetadataScript, PageInitScript, then each plug-in's script (registry order) wrapped.
std::vector<std::string> page_scripts(std::string_view ipc_client_script,
                                      std::string_view window_label, std::string_view webview_label,
                                      std::span<const std::string> plugin_scripts);

}  // namespace velto
