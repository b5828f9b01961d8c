#include "plugins/notification/notification_plugin.hpp"

#include "plugins/valid_plugin.hpp"

namespace velto {
namespace {

std::expected<void, std::string> setup_notifications(const nlohmann::json&, ShellHandle) {
    return {};
}

// The commands and the page's notification script come together; until then none.
bool handle_notification_command(Invocation&) {
    return false;
}

}  // namespace

PluginInstance init_notification_plugin() {
    auto builder = new_plugin_builder("notification");
    set_plugin_setup(builder, setup_notifications);
    builder.command_handler(handle_notification_command);
    return valid_plugin(std::move(builder));
}

}  // namespace velto
