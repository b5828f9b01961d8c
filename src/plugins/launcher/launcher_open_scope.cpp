#include "plugins/launcher/launcher_open_scope.hpp"

namespace velto {

std::expected<LauncherOpenScope, std::string> read_launcher_open_scope(
    const nlohmann::json& settings) {
    if (settings.is_null()) {
        return LauncherOpenScope{kDefaultOpenPattern};
    }
    if (!settings.is_object()) {
        return std::unexpected("invalid type: " + std::string(settings.type_name()) +
                               ", expected struct Config");
    }
    const auto open = settings.find("open");
    if (open == settings.end() || open->is_null() || (open->is_boolean() && open->get<bool>())) {
        return LauncherOpenScope{kDefaultOpenPattern};
    }
    if (open->is_boolean()) {
        return LauncherOpenScope{std::nullopt};
    }
    if (open->is_string()) {
        return LauncherOpenScope{"^" + open->get<std::string>() + "$"};
    }
    return std::unexpected("invalid type: " + std::string(open->type_name()) +
                           ", expected a boolean or a regular expression");
}

}  // namespace velto
