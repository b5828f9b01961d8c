// The default application menu: six submenus of the system's standard actions.
#pragma once

#include <string_view>

#include "platform/api/menu.hpp"

namespace velto {

inline constexpr std::string_view kWindowMenuId = "__velto_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__velto_help_menu__";

platform::MenuBar default_application_menu(std::string_view product_name);

}  // namespace velto
