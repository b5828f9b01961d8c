// The process launcher's filter for "open", built once from its plug-in setting "open".
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velto {

inline constexpr const char* kDefaultOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

struct LauncherOpenScope {
    // The regular expression searched in a path; none when "open" is switched off.
    std::optional<std::string> pattern;
};

// Absent or true gives the default pattern, a text "^{text}$", false disables "open".
std::expected<LauncherOpenScope, std::string> read_launcher_open_scope(
    const nlohmann::json& settings);

}  // namespace velto
