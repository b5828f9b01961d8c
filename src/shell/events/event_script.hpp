// The scripts by which native code registers page listeners and delivers events to them.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#pragma once

namespace velto {

// JSON written for a script: invalid UTF-8 is replaced rather than failing the event.
std::string script_json(const nlohmann::json& value);

// Enters the listener into the page's registry object.
std::string listener_registration(std::string_view event, std::uint32_t event_id,
                                  std::uint32_t handler_id);

// Calls the page's dispatch function with the event and the listener ids it reaches.
std::string event_dispatch_call(std::string_view event, const nlohmann::json& payload,
                                std::span<const std::uint32_t> ids);

}  // namespace velto
