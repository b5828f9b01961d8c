// One finished plug-in: name, page script, set-up step, command handler and hooks.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/api/webview.hpp"
#include "shell/commands/invocation.hpp"
#include "shell/loop/loop_event.hpp"
#include "shell/shell_handle.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

// Runs once, with the plug-in's object from the configuration's plug-in settings (JSON null
// when there is none). An error text fails the start of the shell.
using PluginSetup =
    std::function<std::expected<void, std::string>(const nlohmann::json& settings, ShellHandle)>;

struct NavigationHookArgs {
    WebviewRef webview;
    const platform::NavigationRequest& request;
};
struct PageLoadHookArgs {
    WebviewRef webview;
    const platform::PageLoadEvent& event;
};

struct PluginHooks {
    // False refuses the navigation; unset allows every navigation.
    std::function<bool(ShellHandle, const NavigationHookArgs&)> navigation;
    std::function<void(ShellHandle, const PageLoadHookArgs&)> page_load;
    std::function<void(ShellHandle, std::string_view window_label)> window_created;
    std::function<void(ShellHandle, const WebviewRef&)> webview_created;
    std::function<void(ShellHandle, const LoopEvent&)> loop_event;
    std::function<void()> release;
};

struct PluginInstance {
    std::string name;
    std::optional<std::string> page_script;  // injected into every page, wrapped in a function
    PluginSetup setup;                       // unset: nothing to set up
    CommandHandler command_handler;          // unset: knows no command
    PluginHooks hooks;
};

}  // namespace velto
