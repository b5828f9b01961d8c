// The process launcher's filter for "open", built once from its plug-in setting "open".
#pragma once

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/unicode_regex.hpp"

namespace velto {

inline constexpr const char* kDefaultOpenPattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

struct LauncherOpenScope {
    // Searched in the path; none when "open" is switched off.
    std::optional<UnicodeRegex> pattern;
};

// Absent or true gives the default pattern, a text "^{text}$", false disables "open". A text
// that is no regular expression fails with the engine's error.
std::expected<LauncherOpenScope, std::string> read_launcher_open_scope(
    const nlohmann::json& settings);

}  // namespace velto
