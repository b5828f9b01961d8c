/*
 * Keeps the plug-ins in one locked list and fans each shell event out to their hooks. Registered
 * plug-ins enter at construction, not yet set up, and set_up_all then runs each pending setup
 * while holding the lock. add runs the new plug-in's setup first and appends it only on success.
 * Each hook method walks the list in order under the recursive lock, so a hook may reenter the
 * registry on the same thread. dispatch stops at the first entry whose name matches.
 */
#include "shell/builder/plugin_registry.hpp"

#include <exception>
#include <utility>

#include "support/fatal_error.hpp"

namespace velto {

namespace {

// Example: name "path" and text "bad" give "failed to initialize plugin `path`: bad".
ShellError plugin_failure(std::string_view name, std::string_view text) {
    return ShellError{"failed to initialize plugin `" + std::string(name) +
                      "`: " + std::string(text)};
}

}  // namespace

PluginRegistry::PluginRegistry(std::vector<PluginInstance> registered) {
    auto plugins = plugins_.lock();
    for (auto& plugin : registered) {
        plugins->push_back(Entry{std::move(plugin), false});
    }
}

std::expected<void, ShellError> PluginRegistry::add(PluginInstance plugin,
                                                    const PluginSettings& settings,
                                                    ShellHandle shell) {
    // The new entry is set up before the lock is taken, so this plug-in's setup runs without the
    // registry locked.
    Entry entry{std::move(plugin), false};
    if (auto done = set_up(entry, settings, shell); !done) {
        return done;
    }
    plugins_.lock()->push_back(std::move(entry));
    return {};
}

std::expected<void, ShellError> PluginRegistry::set_up_all(const PluginSettings& settings,
                                                           ShellHandle shell) {
    // Unlike add, the lock stays held across every setup here.
    auto plugins = plugins_.lock();
    for (auto& entry : *plugins) {
        if (auto done = set_up(entry, settings, shell); !done) {
            return done;
        }
    }
    return {};
}

std::expected<void, ShellError> PluginRegistry::set_up(Entry& entry, const PluginSettings& settings,
                                                       ShellHandle shell) {
    // std::exchange marks the entry as set up before its step runs, so a setup that fails or
    // throws is not retried by a later set_up_all. A plug-in with no setup counts as done.
    if (std::exchange(entry.set_up, true) || !entry.plugin.setup) {
        return {};
    }
    try {
        const auto own = quillmere::plugin_settings_for(settings, entry.plugin.name);
        if (auto done = entry.plugin.setup(own, shell); !done) {
            return std::unexpected(plugin_failure(entry.plugin.name, done.error()));
        }
    } catch (const FatalError&) {
        throw;
    } catch (const std::exception& error) {
        return std::unexpected(plugin_failure(entry.plugin.name, error.what()));
    }
    return {};
}

std::vector<std::string> PluginRegistry::page_scripts() const {
    std::vector<std::string> scripts;
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.page_script) {
            scripts.push_back(*entry.plugin.page_script);
        }
    }
    return scripts;
}

// Stops at the first refusal, so later hooks don't run; with no navigation hooks at all the result
// is true.
bool PluginRegistry::allow_navigation(ShellHandle shell, const NavigationHookArgs& args) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        const auto& hook = entry.plugin.hooks.navigation;
        if (hook && !hook(shell, args)) {
            return false;
        }
    }
    return true;
}

void PluginRegistry::page_loaded(ShellHandle shell, const PageLoadHookArgs& args) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.page_load) {
            entry.plugin.hooks.page_load(shell, args);
        }
    }
}

void PluginRegistry::window_created(ShellHandle shell, std::string_view window_label) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.window_created) {
            entry.plugin.hooks.window_created(shell, window_label);
        }
    }
}

void PluginRegistry::webview_created(ShellHandle shell, const WebviewRef& webview) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.webview_created) {
            entry.plugin.hooks.webview_created(shell, webview);
        }
    }
}

void PluginRegistry::broadcast(ShellHandle shell, const LoopEvent& event) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.hooks.loop_event) {
            entry.plugin.hooks.loop_event(shell, event);
        }
    }
}

// Only the first entry with the name is tried. A match with no handler, or whose handler returns
// false, gives unknown_command.
DispatchOutcome PluginRegistry::dispatch(std::string_view plugin, Invocation& invocation) const {
    auto plugins = plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.name != plugin) {
            continue;
        }
        const bool taken = entry.plugin.command_handler && entry.plugin.command_handler(invocation);
        return taken ? DispatchOutcome::taken : DispatchOutcome::unknown_command;
    }
    return DispatchOutcome::unknown_plugin;
}

}  // namespace velto
