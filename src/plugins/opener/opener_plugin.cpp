#include "plugins/opener/opener_plugin.hpp"

#include "plugins/valid_plugin.hpp"

namespace velto {
namespace {

std::expected<void, std::string> setup_opener(const nlohmann::json&, ShellHandle) {
    return {};
}

// The commands come with link opening; until then the opener knows none.
bool handle_opener_command(Invocation&) {
    return false;
}

}  // namespace

// The link-click interceptor that the switch turns on comes with the commands it calls.
PluginInstance build_opener_plugin(bool /*open_links_on_click*/) {
    auto builder = new_plugin_builder("opener");
    set_plugin_setup(builder, setup_opener);
    builder.command_handler(handle_opener_command);
    return valid_plugin(std::move(builder));
}

}  // namespace velto
