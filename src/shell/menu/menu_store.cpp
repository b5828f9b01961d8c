/*
 * Installs a menu bar on the platform, then records it under a lock together with its submenus by
 * id.
 */
#include "shell/menu/menu_store.hpp"

#include <exception>

namespace velto {

std::expected<void, ShellError> MenuStore::install(platform::Platform& platform,
                                                   platform::MenuBar menu,
                                                   const platform::AboutInfo& about) {
    // A platform exception becomes a ShellError, and nothing is recorded.
    try {
        platform.install_application_menu(menu, about);
    } catch (const std::exception& error) {
        return std::unexpected(
            ShellError{std::string("failed to install the menu: ") + error.what()});
    }
    auto menus = menus_.lock();
    for (const auto& submenu : menu.submenus) {
        // emplace keeps the first submenu stored under an id; a later duplicate does not replace
        // it.
        menus->by_id.emplace(submenu.id, submenu);
    }
    menus->application_menu = std::move(menu);
    return {};
}

}  // namespace velto
