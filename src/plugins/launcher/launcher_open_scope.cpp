/*
 * Reads the open setting in a fixed order. A settings value that is neither null nor an object
 * fails before open is looked at. Open then yields the default pattern, a disabled scope or an
 * anchored pattern from the configuration, each compiled through UnicodeRegex, whose compile error
 * is passed on unchanged.
 */
#include "plugins/launcher/launcher_open_scope.hpp"

namespace velto {
namespace {

std::expected<LauncherOpenScope, std::string> scope_of(const std::string& pattern) {
    auto compiled = UnicodeRegex::compile(pattern);
    if (!compiled) {
        return std::unexpected(compiled.error());
    }
    return LauncherOpenScope{std::move(*compiled)};
}

}  // namespace

std::expected<LauncherOpenScope, std::string> read_launcher_open_scope(
    const nlohmann::json& settings) {
    if (settings.is_null()) {
        return scope_of(kDefaultOpenPattern);
    }
    if (!settings.is_object()) {
        return std::unexpected("invalid type: " + std::string(settings.type_name()) +
                               ", expected struct Config");
    }
    const auto open = settings.find("open");
    // Null settings and a null open count as absent, so both also get the default.
    if (open == settings.end() || open->is_null() || (open->is_boolean() && open->get<bool>())) {
        return scope_of(kDefaultOpenPattern);
    }
    if (open->is_boolean()) {
        return LauncherOpenScope{std::nullopt};
    }
    if (open->is_string()) {
        return scope_of("^" + open->get<std::string>() + "$");
    }
    return std::unexpected("invalid type: " + std::string(open->type_name()) +
                           ", expected a boolean or a regular expression");
}

}  // namespace velto
