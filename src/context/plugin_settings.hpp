// Each plug-in's settings object, handed to it when it is initialised.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillmere {

// JSON objects keep their keys sorted byte-wise, as the plug-ins read them.
using PluginSettings = std::map<std::string, nlohmann::json, std::less<>>;

// A plug-in without an entry gets JSON null.
nlohmann::json plugin_settings_for(const PluginSettings& settings, std::string_view name);

// Adds or replaces one key of a settings object.
void insert_json_field(nlohmann::json& object, std::string key, nlohmann::json value);

// Adds or replaces one plug-in's settings object.
void insert_plugin_settings(PluginSettings& settings, std::string name, nlohmann::json object);

}  // namespace quillmere
