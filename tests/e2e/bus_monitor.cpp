/*
 * Runs dbus-monitor through /bin/sh, whose redirection writes its output to `log`. The exec makes
 * the monitor itself the launched process, and it watches only LauncherEntry signals.
 */
#include "bus_monitor.hpp"

namespace velto::e2e {

std::unique_ptr<AppProcess> monitor_launcher_entry(const std::filesystem::path& log) {
    return std::make_unique<AppProcess>(
        "/bin/sh", std::vector<std::string>{"-c",
                                            "exec dbus-monitor --session "
                                            "\"interface='com.canonical.Unity.LauncherEntry'\" > " +
                                                log.string()});
}

}  // namespace velto::e2e
