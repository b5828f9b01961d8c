/*
 * Fills a PluginInstance one setter at a time; each setter replaces any earlier value and returns
 * the builder for chaining. finish, callable only on an rvalue, turns away the reserved names and
 * otherwise moves the plug-in out. The free functions forward to the same members.
 */
#include "shell/builder/plugin_builder.hpp"

#include <array>
#include <string_view>

namespace velto {

namespace {

// The shell's own permission keys; a plug-in under one of them would shadow its grants.
constexpr std::array<std::string_view, 2> kReservedNames{"core", "velto"};

}  // namespace

PluginBuilder& PluginBuilder::setup(PluginSetup step) {
    plugin_.setup = std::move(step);
    return *this;
}

PluginBuilder& PluginBuilder::command_handler(CommandHandler handler) {
    plugin_.command_handler = std::move(handler);
    return *this;
}

PluginBuilder& PluginBuilder::page_script(std::string script) {
    plugin_.page_script = std::move(script);
    return *this;
}

PluginBuilder& PluginBuilder::on_navigation(decltype(PluginHooks::navigation) hook) {
    plugin_.hooks.navigation = std::move(hook);
    return *this;
}

PluginBuilder& PluginBuilder::on_page_load(decltype(PluginHooks::page_load) hook) {
    plugin_.hooks.page_load = std::move(hook);
    return *this;
}

PluginBuilder& PluginBuilder::on_window_created(decltype(PluginHooks::window_created) hook) {
    plugin_.hooks.window_created = std::move(hook);
    return *this;
}

PluginBuilder& PluginBuilder::on_webview_created(decltype(PluginHooks::webview_created) hook) {
    plugin_.hooks.webview_created = std::move(hook);
    return *this;
}

PluginBuilder& PluginBuilder::on_loop_event(decltype(PluginHooks::loop_event) hook) {
    plugin_.hooks.loop_event = std::move(hook);
    return *this;
}

PluginBuilder& PluginBuilder::on_release(decltype(PluginHooks::release) hook) {
    plugin_.hooks.release = std::move(hook);
    return *this;
}

// The comparison is exact, so `Core` or `velto2` pass, and any other name, an empty one included,
// is accepted.
std::expected<PluginInstance, PluginError> PluginBuilder::finish() && {
    for (const auto reserved : kReservedNames) {
        if (plugin_.name == reserved) {
            return std::unexpected(
                PluginError{"plugin identifier `" + plugin_.name + "` is reserved"});
        }
    }
    // The plug-in is moved out, leaving the builder with a moved-from instance that should not be
    // reused.
    return std::move(plugin_);
}

PluginBuilder new_plugin_builder(std::string name) {
    return PluginBuilder(std::move(name));
}

PluginBuilder& set_plugin_setup(PluginBuilder& builder, PluginSetup step) {
    return builder.setup(std::move(step));
}

std::expected<PluginInstance, PluginError> finish_plugin(PluginBuilder&& builder) {
    return std::move(builder).finish();
}

}  // namespace velto
