// The desktop platform on GTK 3 and WebKitGTK 4.1.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/platform.hpp"
#include "platform/gtk/capture_devices.hpp"
#include "platform/gtk/object_watch.hpp"

namespace velto::platform::gtk {

class DesktopDataContext;

// A server certificate the web views accept for one host although no authority they trust
// signed it; every other certificate is checked as usual.
struct AllowedCertificate {
    std::string host;
    std::string pem;
};

struct DesktopPlatformOptions {
    // The application's one identity: its data and cache folders under the XDG directories,
    // its desktop entry "<id>.desktop" (the dock badge's), and the program name and class its
    // windows carry (the Wayland app id, both parts of the X11 WM_CLASS).
    std::string application_id;
    // None for the program; test apps allow the certificate of their own loopback server.
    std::vector<AllowedCertificate> allowed_certificates = {};
    // None for the program, which follows the system's proxy settings; test apps reach the
    // service's own host names through a proxy that ends at their loopback server.
    std::optional<std::string> proxy = std::nullopt;
    // None for the program; the backend's own tests watch the engine objects it makes.
    ObjectWatch watch_objects = {};
    // The system's for the program; test apps capture from the engine's stand-ins.
    CaptureDevices capture_devices = CaptureDevices::system;
};

class DesktopPlatform : public Platform {
  public:
    // Throws std::runtime_error when no display can be opened or an allowed certificate is no
    // PEM certificate.
    explicit DesktopPlatform(DesktopPlatformOptions options);
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    EventLoop& loop() override;
    std::unique_ptr<Window> create_window(const WindowDescription& description) override;
    std::unique_ptr<WebView> create_webview(Window& window,
                                            WebViewDescription description) override;
    std::shared_ptr<WebsiteDataContext> default_data_context() override;
    std::shared_ptr<WebsiteDataContext> ephemeral_data_context() override;
    std::shared_ptr<WebsiteDataContext> data_context_in(
        const std::filesystem::path& directory) override;
    void install_application_menu(const MenuBar& menu, const AboutInfo& about) override;
    void show_about() override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<Monitor> monitor_from_point(double x, double y) const override;
    CursorPosition cursor_position() const override;
    void set_badge_label(std::optional<std::string> label) override;
    std::optional<std::string> badge_label() const override;
    Notifier& notifier() override;
    SystemLauncher& launcher() override;

    // A window that has gone can no longer be a parent.
    void forget_window(WindowId id);

    // Brings the oldest window still open to the front: the main window, which opens first.
    void present_oldest_window() noexcept;

  private:
    std::shared_ptr<DesktopDataContext> with_test_options(
        std::shared_ptr<DesktopDataContext> context) const;

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velto::platform::gtk
