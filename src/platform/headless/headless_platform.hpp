// A deterministic in-memory platform for tests: windows, monitors and web views are records;
// the test pushes user actions, scheme requests and script messages through the loop and
// reads what the shell did.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/platform.hpp"
#include "platform/headless/headless_loop.hpp"
#include "platform/headless/headless_records.hpp"
#include "platform/headless/recording_launcher.hpp"
#include "platform/headless/recording_notifier.hpp"

namespace velto::platform::headless {

class HeadlessDataContext : public WebsiteDataContext {
  public:
    enum class Kind { default_store, ephemeral, directory };
    HeadlessDataContext(Kind store_kind, std::string store_directory)
        : kind(store_kind), directory(std::move(store_directory)) {}
    bool is_persistent() const override { return kind != Kind::ephemeral; }

    const Kind kind;
    const std::string directory;
};

class HeadlessPlatform : public Platform {
  public:
    explicit HeadlessPlatform(std::chrono::milliseconds stall_limit = std::chrono::seconds(10));
    ~HeadlessPlatform() override;

    HeadlessLoop& loop() override { return loop_; }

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
    RecordingNotifier& notifier() override { return notifier_; }
    RecordingLauncher& launcher() override { return launcher_; }

    // Test controls, from any thread unless noted.
    void fail_window_creation(std::string message) { window_failure_ = std::move(message); }
    void fail_webview_creation(std::string message) { webview_failure_ = std::move(message); }
    void fail_menu_installation(std::string message) { menu_failure_ = std::move(message); }
    void set_monitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
    void set_cursor_position(CursorPosition position) { cursor_ = position; }
    // The desktop turns light or dark; windows without a theme of their own follow.
    bool set_desktop_theme(Theme theme);

    // User actions and page traffic, delivered through the loop.
    bool click_close(WindowId window);
    bool choose_menu(MenuAction action, std::optional<WindowId> window = std::nullopt);
    // Sends a request to the web view's handler for `scheme`; the answer lands in the record.
    bool send_scheme_request(std::size_t webview, std::string scheme, SchemeRequest request);
    bool send_script_message(std::size_t webview, ScriptMessage message);
    bool navigate(std::size_t webview, std::string url);
    // The web view's web process ends, as the engine reports it.
    bool end_web_process(std::size_t webview, WebProcessEnd end);

    // Records: main thread, or after the loop has ended.
    const std::vector<std::shared_ptr<WindowRecord>>& windows() const { return windows_; }
    const std::vector<std::shared_ptr<WebViewRecord>>& webviews() const { return webviews_; }
    std::shared_ptr<WindowRecord> window_titled(std::string_view title) const;
    const std::optional<MenuBar>& installed_menu() const { return menu_; }
    const std::optional<AboutInfo>& about() const { return about_; }
    int about_shown() const { return about_shown_; }
    std::vector<std::optional<std::string>> badge_history() const;
    const std::vector<std::shared_ptr<HeadlessDataContext>>& data_contexts() const {
        return data_contexts_;
    }

  private:
    HeadlessLoop loop_;
    WindowId next_window_ = 1;
    std::vector<std::shared_ptr<WindowRecord>> windows_;
    std::vector<std::shared_ptr<WebViewRecord>> webviews_;
    std::vector<std::shared_ptr<HeadlessDataContext>> data_contexts_;
    std::shared_ptr<HeadlessDataContext> default_context_;
    std::optional<std::string> window_failure_;
    std::optional<std::string> webview_failure_;
    std::optional<std::string> menu_failure_;
    std::optional<MenuBar> menu_;
    std::optional<AboutInfo> about_;
    int about_shown_ = 0;
    std::vector<Monitor> monitors_;
    CursorPosition cursor_;
    Theme desktop_theme_ = Theme::light;
    mutable std::mutex badge_mutex_;
    std::vector<std::optional<std::string>> badge_history_;
    RecordingNotifier notifier_;
    RecordingLauncher launcher_;
};

}  // namespace velto::platform::headless
