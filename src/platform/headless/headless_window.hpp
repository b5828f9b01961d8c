// The headless window and web view: thin views onto their records.
#pragma once

#include <memory>

#include "platform/api/webview.hpp"
#include "platform/api/window.hpp"
#include "platform/headless/headless_loop.hpp"
#include "platform/headless/headless_records.hpp"

namespace velto::platform::headless {

// Every getter and setter reads or writes the shared WindowRecord, so a test sees each change at
// once and the record outlives the window object that the shell releases.
class HeadlessWindow : public Window {
  public:
    // The loop reference must outlive the window, because destroy posts WindowDestroyed through
    // it.
    HeadlessWindow(std::shared_ptr<WindowRecord> record, HeadlessLoop& loop)
        : record_(std::move(record)), loop_(loop) {}

    WindowId id() const override { return record_->id; }
    std::string title() const override { return record_->title; }
    void set_title(std::string_view title) override { record_->title = title; }
    PhysicalSize inner_size() const override { return record_->inner_size; }
    // Outer size and position equal the inner ones, since no frame or decorations are modelled.
    PhysicalSize outer_size() const override { return record_->inner_size; }
    PhysicalPosition inner_position() const override { return record_->position; }
    PhysicalPosition outer_position() const override { return record_->position; }
    double scale_factor() const override { return record_->scale_factor; }
    // A theme in the description wins; otherwise desktop_theme, which the platform updates, is
    // shown. For example, an empty description.theme with desktop_theme dark gives dark.
    Theme theme() const override {
        return record_->description.theme.value_or(record_->desktop_theme);
    }
    // Always empty: the window is never placed on one of the platform's monitors.
    std::optional<Monitor> current_monitor() const override { return std::nullopt; }

    bool is_fullscreen() const override { return record_->fullscreen; }
    bool is_minimized() const override { return record_->minimized; }
    bool is_maximized() const override { return record_->maximized; }
    bool is_focused() const override { return record_->focused; }
    // These flags come from the description given at creation, and no method here changes them.
    bool is_decorated() const override { return record_->description.decorations; }
    bool is_resizable() const override { return record_->description.resizable; }
    bool is_maximizable() const override { return record_->description.maximizable; }
    bool is_minimizable() const override { return record_->description.minimizable; }
    bool is_closable() const override { return record_->description.closable; }
    bool is_visible() const override { return record_->visible; }
    bool is_enabled() const override { return true; }
    bool is_always_on_top() const override { return record_->description.always_on_top; }

    // These only set flags: maximize does not clear minimized, and no event is posted.
    void maximize() override { record_->maximized = true; }
    void unmaximize() override { record_->maximized = false; }
    void minimize() override { record_->minimized = true; }
    void set_fullscreen(bool fullscreen) override { record_->fullscreen = fullscreen; }
    void show() override { record_->visible = true; }
    void hide() override { record_->visible = false; }
    void focus() override { record_->focused = true; }
    void destroy() override;

  private:
    std::shared_ptr<WindowRecord> record_;
    HeadlessLoop& loop_;
};

// Each load, script and editing command is appended to the shared WebViewRecord, and destruction
// marks it released, so a test can tell the shell dropped the view while the record stays
// readable.
class HeadlessWebView : public WebView {
  public:
    explicit HeadlessWebView(std::shared_ptr<WebViewRecord> record) : record_(std::move(record)) {}
    ~HeadlessWebView() override { record_->released = true; }

    // A new load clears blank_reload_url, so a stay_blank holds only until the next load_url or
    // load_html.
    void load_url(std::string_view url) override {
        record_->url = url;
        record_->loaded_urls.emplace_back(url);
        record_->blank_reload_url.reset();
    }
    void load_html(std::string_view html) override {
        // An HTML load reports about:blank as its URL; the markup itself is kept only in
        // loaded_html.
        record_->url = "about:blank";
        record_->loaded_html.emplace_back(html);
        record_->blank_reload_url.reset();
    }
    // Neither url nor the load lists change; only what Reload would load is kept.
    void stay_blank(std::string_view reload_url) override {
        record_->blank_reload_url = std::string(reload_url);
    }
    void evaluate_script(std::string_view script) override {
        record_->evaluated_scripts.emplace_back(script);
    }
    std::string url() const override { return record_->url; }
    // Read from the record; nothing in this class advances it.
    std::uint64_t document() const override { return record_->document; }
    void execute_editing_command(EditingCommand command) override {
        record_->editing_commands.push_back(command);
    }
    // Position and size are always zero.
    PhysicalPosition position() const override { return {}; }
    PhysicalSize size() const override { return {}; }

  private:
    std::shared_ptr<WebViewRecord> record_;
};

}  // namespace velto::platform::headless
