// Converters for the window commands' arguments, used with the shell's argument reader
// (shell/commands/command_arguments.hpp). Each gives the reason on failure.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace velto {

// A JSON integer within the signed 64-bit range; a fraction, even ".0", is refused.
std::expected<std::int64_t, std::string> json_to_i64(const nlohmann::json& value);
// Any JSON number.
std::expected<double, std::string> json_to_number(const nlohmann::json& value);
std::expected<bool, std::string> json_to_bool(const nlohmann::json& value);
// The options object of a window creation, read as a WindowSettings.
std::expected<nlohmann::json, std::string> json_to_object(const nlohmann::json& value);

}  // namespace velto
