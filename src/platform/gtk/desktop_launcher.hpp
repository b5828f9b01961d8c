// The system launcher of a freedesktop session: xdg-open for the default application, and a
// fixed table of absolute program paths for the applications a page may name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/system_launcher.hpp"

namespace velto::platform::gtk {

inline constexpr std::string_view kDefaultOpener = "/usr/bin/xdg-open";

// The argument vector that opens `target`: xdg-open with the target as its one argument, or
// the named application's program with the target. None for a name the table does not hold.
std::optional<std::vector<std::string>> launch_arguments(
    const std::string& target, const std::optional<std::string>& application);

class DesktopLauncher : public SystemLauncher {
  public:
    std::expected<void, std::string> open(const std::string& target,
                                          const std::optional<std::string>& application) override;
    // Opens each item's folder: the file viewers differ in how they select an item.
    std::expected<void, std::string> reveal(
        const std::vector<std::filesystem::path>& items) override;
};

}  // namespace velto::platform::gtk
