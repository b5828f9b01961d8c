// "download", "install" and "download_and_install": an offered update fetched with progress,
// verified, and installed over the program's own directory.
#pragma once

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/updater/updater_plugin.hpp"
#include "shell/commands/invocation.hpp"

namespace velto {

std::expected<nlohmann::json, std::string> updater_download_command(const Invocation& invocation,
                                                                    const UpdaterState& state);
std::expected<nlohmann::json, std::string> updater_install_command(const Invocation& invocation,
                                                                   const UpdaterState& state);
std::expected<nlohmann::json, std::string> updater_download_and_install_command(
    const Invocation& invocation, const UpdaterState& state);

}  // namespace velto
