// Converters for the updater's own argument forms, used with the shell's argument readers.
#pragma once

#include <chrono>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace velto {

// A whole number of milliseconds; one beyond what a duration holds is as good as none.
std::expected<std::chrono::milliseconds, std::string> json_to_timeout(const nlohmann::json& value);

}  // namespace velto
