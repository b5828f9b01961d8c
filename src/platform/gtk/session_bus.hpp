// Where the session bus is, without starting one: nothing may launch a bus of its own.
#pragma once

#include <optional>
#include <string>

namespace velto::platform::gtk {

// The bus address from the environment or the user's runtime directory; none when neither
// names one.
std::optional<std::string> session_bus_address();

}  // namespace velto::platform::gtk
