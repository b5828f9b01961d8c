// Assembles a PluginInstance. finish_plugin refuses the names the shell keeps for itself.
#pragma once

#include <expected>
#include <string>

#include "shell/builder/plugin.hpp"

namespace velto {

// Carries the text of a refused plug-in; the defaulted equality compares that message alone.
struct PluginError {
    std::string message;
    bool operator==(const PluginError&) const = default;
};

// Holds the plug-in under construction; the name is set in the constructor and no setter changes
// it.
class PluginBuilder {
  public:
    explicit PluginBuilder(std::string name) { plugin_.name = std::move(name); }

    PluginBuilder& setup(PluginSetup step);
    PluginBuilder& command_handler(CommandHandler handler);
    PluginBuilder& page_script(std::string script);
    PluginBuilder& on_navigation(decltype(PluginHooks::navigation) hook);
    PluginBuilder& on_page_load(decltype(PluginHooks::page_load) hook);
    PluginBuilder& on_window_created(decltype(PluginHooks::window_created) hook);
    PluginBuilder& on_webview_created(decltype(PluginHooks::webview_created) hook);
    PluginBuilder& on_loop_event(decltype(PluginHooks::loop_event) hook);
    PluginBuilder& on_release(decltype(PluginHooks::release) hook);

    // Callable only on an rvalue, as in std::move(builder).finish(), because it moves the plug-in
    // out of the builder.
    std::expected<PluginInstance, PluginError> finish() &&;

  private:
    PluginInstance plugin_;
};

PluginBuilder new_plugin_builder(std::string name);
PluginBuilder& set_plugin_setup(PluginBuilder& builder, PluginSetup step);
std::expected<PluginInstance, PluginError> finish_plugin(PluginBuilder&& builder);

}  // namespace velto
