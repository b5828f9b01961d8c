// Where the session bus is, when there is one: no starting one of our own.
#pragma once

#include <optional>
#include <string>

namespace velto::platform::gtk {

std::optional<std::string> session_bus_address();

}  // namespace velto::platform::gtk
