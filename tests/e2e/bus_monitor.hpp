// dbus-monitor on the session bus, writing what it sees to a log file until destroyed.
#pragma once

#include <filesystem>
#include <memory>

#include "app_process.hpp"

namespace velto::e2e {

// The launcher entry's signals: the dock badge as the desktop receives it.
std::unique_ptr<AppProcess> monitor_launcher_entry(const std::filesystem::path& log);

}  // namespace velto::e2e
