/*
 * Looks up, adds and replaces plug-in settings in the byte-sorted map and in JSON objects; a
 * lookup returns a copy of the stored object.
 */
#include "context/plugin_settings.hpp"

namespace quillmere {

nlohmann::json plugin_settings_for(const PluginSettings& settings, std::string_view name) {
    const auto found = settings.find(name);
    return found == settings.end() ? nlohmann::json() : found->second;
}

void insert_json_field(nlohmann::json& object, std::string key, nlohmann::json value) {
    // A null value becomes an object here; on any other non-object nlohmann::json throws.
    object[std::move(key)] = std::move(value);
}

void insert_plugin_settings(PluginSettings& settings, std::string name, nlohmann::json object) {
    settings.insert_or_assign(std::move(name), std::move(object));
}

}  // namespace quillmere
