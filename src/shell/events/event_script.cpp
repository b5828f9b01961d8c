/*
 * Builds the JavaScript that native code evaluates in a page, embedding every event name, payload
 * and id list as JSON text so that quotes in them cannot break the script.
 */
#include "shell/events/event_script.hpp"

#include "support/json_text.hpp"

namespace velto {

std::string script_json(const nlohmann::json& value) {
    return to_json_text(value);
}

std::string listener_registration(std::string_view event, std::uint32_t event_id,
                                  std::uint32_t handler_id) {
    // The registry object is created on first use, and each event gets an inner object keyed by
    // listener id: event "x", id 4, handler 9 sets o["x"][4]={handlerId:9}.
    return "(function(){var o=window.__internal_unstable_listeners_object_id__=window.__internal_"
           "unstable_listeners_object_id__||{};(o[" +
           script_json(std::string(event)) + "]=o[" + script_json(std::string(event)) + "]||{})[" +
           std::to_string(event_id) + "]={handlerId:" + std::to_string(handler_id) + "};})()";
}

std::string event_dispatch_call(std::string_view event, const nlohmann::json& payload,
                                std::span<const std::uint32_t> ids) {
    // The ids go in as a JSON array, so a group holding listeners 1 and 3 passes [1,3].
    return "window.__internal_unstable_listeners_function_id__({event:" +
           script_json(std::string(event)) + ",payload:" + script_json(payload) + "}," +
           script_json(nlohmann::json(std::vector<std::uint32_t>(ids.begin(), ids.end()))) + ")";
}

}  // namespace velto
