// The plug-in registry: the registered plug-ins in registration order, then the built-in ones
// in the order they were added, with their set-up state. Every hook runs under the registry's
// lock, in registry order.
#pragma once

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/builder/plugin.hpp"
#include "shell/dispatch_outcome.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_inputs.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {

class PluginRegistry {
  public:
    explicit PluginRegistry(std::vector<PluginInstance> registered);

    // Sets the plug-in up, then appends it; a failed set-up leaves it out.
    std::expected<void, ShellError> add(PluginInstance plugin, const PluginSettings& settings,
                                        ShellHandle shell);
    // Sets up, in order, each plug-in not set up yet; the first failure stops it.
    std::expected<void, ShellError> set_up_all(const PluginSettings& settings, ShellHandle shell);

    // The plug-ins' page scripts in registry order, not yet wrapped.
    std::vector<std::string> page_scripts() const;

    // Hooks. allow_navigation is false once one hook refuses.
    bool allow_navigation(ShellHandle shell, const NavigationHookArgs& args) const;
    void page_loaded(ShellHandle shell, const PageLoadHookArgs& args) const;
    void window_created(ShellHandle shell, std::string_view window_label) const;
    void webview_created(ShellHandle shell, const WebviewRef& webview) const;
    void broadcast(ShellHandle shell, const LoopEvent& event) const;

    // Hands a request to the plug-in of that name.
    DispatchOutcome dispatch(std::string_view plugin, Invocation& invocation) const;

  private:
    struct Entry {
        PluginInstance plugin;
        bool set_up = false;
    };
    static std::expected<void, ShellError> set_up(Entry& entry, const PluginSettings& settings,
                                                  ShellHandle shell);

    // Recursive: a hook or command handler that runs at once may reach the registry again.
    mutable PoisonableLock<std::vector<Entry>, std::recursive_mutex> plugins_{
        "poisoned plugin store"};
};

}  // namespace velto
