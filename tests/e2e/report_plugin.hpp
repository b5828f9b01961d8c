// The test plug-in "e2e" through which end-to-end pages tell the test what they saw: its
// "report" command writes {phase, results} to <results-dir>/<phase>.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/access/access_rules.hpp"
#include "shell/builder/plugin.hpp"

namespace velto::e2e {

// The built-in grants, and "plugin:e2e|report" and the `also` commands (full names, granted
// with no scope) for the program's own pages in the windows whose labels match `windows`.
quillmere::AccessRules rules_with_report(std::string_view windows = "main",
                                         const std::vector<std::string>& also = {});

// `page_script`, when given, is injected into every page like any plug-in's script.
PluginInstance report_plugin(std::filesystem::path results,
                             std::optional<std::string> page_script = std::nullopt);

}  // namespace velto::e2e
