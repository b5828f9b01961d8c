// The menus by menu id and the application menu in use.
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>

#include "platform/api/menu.hpp"
#include "platform/api/platform.hpp"
#include "shell/shell_error.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {

class MenuStore {
  public:
    // Puts the menu bar up as the application menu and keeps its submenus by id. Main thread.
    std::expected<void, ShellError> install(platform::Platform& platform, platform::MenuBar menu,
                                            const platform::AboutInfo& about);

  private:
    struct Menus {
        std::map<std::string, platform::Submenu> by_id;
        std::optional<platform::MenuBar> application_menu;
    };
    PoisonableLock<Menus> menus_{"poisoned menu mutex"};
};

}  // namespace velto
