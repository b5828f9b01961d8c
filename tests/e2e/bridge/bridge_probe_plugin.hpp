// A test-only plug-in "e2e" whose commands let a page exercise every road of the bridge.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "shell/builder/plugin.hpp"

namespace velto::testing {

// "finish" hands the page's results to `on_finish` and quits the shell with status 0.
PluginInstance bridge_probe_plugin(std::function<void(const nlohmann::json&)> on_finish);

}  // namespace velto::testing
