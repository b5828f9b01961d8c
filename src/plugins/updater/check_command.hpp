// "check": prepares an update check from the page's arguments and answers the offered update.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/updater/update_check.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "shell/commands/invocation.hpp"
#include "shell/state/handle_table.hpp"

namespace velto {

// The check as the page's arguments and the state make it; the page's text on failure.
std::expected<UpdateCheck, std::string> prepare_update_check(const Invocation& invocation,
                                                             const UpdaterState& state);

// The `UpdateInfo` of an offered update stored under `rid`.
nlohmann::json update_info(ResourceId rid, const PendingUpdate& update);

std::expected<nlohmann::json, std::string> updater_check_command(const Invocation& invocation,
                                                                 const UpdaterState& state);

}  // namespace velto
