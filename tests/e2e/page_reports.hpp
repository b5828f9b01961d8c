// What a test page reported through the report plug-in: <results>/<phase>.json, or
// <results>/failed.json when the page's script failed.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

namespace velto::e2e {

// The report in `file`; discarded (not an object) when it is missing or no JSON.
nlohmann::json read_report(const std::filesystem::path& file);

// The page's report of `phase`, or null when none came in time; a failed page ends the wait
// as a test failure with what the page said.
nlohmann::json wait_for_report(const std::filesystem::path& results, std::string_view phase,
                               std::chrono::milliseconds limit);

}  // namespace velto::e2e
