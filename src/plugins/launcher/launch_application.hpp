// The applications "with" of "plugin:shell|open" may name, and the name the launcher is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// Compared without regard to ASCII letter case: "firefox" and "FireFox" give "Firefox".
std::optional<std::string> launch_application_name(std::string_view accepted);

}  // namespace velto
