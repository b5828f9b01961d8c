// A test-only plug-in "e2e" for the bridge load test: "call" answers with the window that
// called and the page's sequence number, every other call from a worker thread; "report"
// takes a page's results, and once every window has reported, hands them over with what
// the native side received and quits the shell with status 0.
#pragma once

#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/builder/plugin.hpp"

namespace velto::testing {

PluginInstance load_probe_plugin(std::set<std::string> windows,
                                 std::function<void(const nlohmann::json&)> on_finish);

}  // namespace velto::testing
