// Everything the shell asks of the desktop: the loop, windows with web views, menus, monitors,
// the cursor, the dock badge, notifications and the system launcher. Members other than
// loop().post(), notifier() and launcher() run on the main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/event_loop.hpp"
#include "platform/api/geometry.hpp"
#include "platform/api/menu.hpp"
#include "platform/api/notifier.hpp"
#include "platform/api/system_launcher.hpp"
#include "platform/api/webview.hpp"
#include "platform/api/window.hpp"

namespace velto::platform {

class Platform {
  public:
    virtual ~Platform() = default;

    virtual EventLoop& loop() = 0;

    virtual std::unique_ptr<Window> create_window(const WindowDescription& description) = 0;
    // The web view fills the window's content area.
    virtual std::unique_ptr<WebView> create_webview(Window& window,
                                                    WebViewDescription description) = 0;

    // The application's persistent store; a fresh non-persistent one; one kept in a directory.
    virtual std::shared_ptr<WebsiteDataContext> default_data_context() = 0;
    virtual std::shared_ptr<WebsiteDataContext> ephemeral_data_context() = 0;
    virtual std::shared_ptr<WebsiteDataContext> data_context_in(
        const std::filesystem::path& directory) = 0;

    virtual void install_application_menu(const MenuBar& menu, const AboutInfo& about) = 0;
    virtual void show_about() = 0;

    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    virtual std::optional<Monitor> monitor_from_point(double x, double y) const = 0;
    virtual CursorPosition cursor_position() const = 0;

    // The dock badge: a label, or none to clear it.
    virtual void set_badge_label(std::optional<std::string> label) = 0;
    virtual std::optional<std::string> badge_label() const = 0;

    // From any thread; lives as long as the platform.
    virtual Notifier& notifier() = 0;
    // Lives as long as the platform; its members may be called from any thread.
    virtual SystemLauncher& launcher() = 0;
};

}  // namespace velto::platform
