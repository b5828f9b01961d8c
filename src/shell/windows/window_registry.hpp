// The shell's windows and web views: the registries by label, the website-data contexts they
// use, and their native objects.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/platform.hpp"
#include "shell/shell_error.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/windows/webview_ref.hpp"
#include "shell/windows/window_needs.hpp"
#include "shell/windows/window_request.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {

class WindowRegistry {
  public:
    explicit WindowRegistry(WindowNeeds needs) : needs_(needs) {}
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Checks and reserves the label on the calling thread and enters the window (and its web
    // view) at once; the native window follows on the main thread.
    std::expected<void, ShellError> create(WindowRequest request);
    // Main thread. Destroys the native window, whose end the platform then reports; a window
    // not on screen yet is forgotten at once.
    void destroy(std::string_view label);
    // Main thread: takes the window and its web views out of the registries and off the screen.
    void forget(const std::string& label);

    // Any thread.
    std::vector<std::string> window_labels() const;
    std::vector<WebviewRef> webviews() const;
    std::optional<WebviewRef> find_webview(std::string_view label) const;
    bool has_window(std::string_view label) const;
    // Empty for a window the registry does not hold.
    std::vector<std::string> webview_labels_of(std::string_view window_label) const;
    std::shared_ptr<HandleTable> window_handles(std::string_view label) const;
    std::shared_ptr<HandleTable> webview_handles(std::string_view label) const;
    // Every window's table, then every web view's.
    std::vector<std::shared_ptr<HandleTable>> handle_tables() const;

    // Main thread only. Null when there is no such native object (yet, or any more).
    platform::Window* native_window(std::string_view label) const;
    platform::WebView* native_webview(std::string_view label) const;
    std::optional<std::string> label_of(platform::WindowId id) const;
    std::optional<std::string> focused_label() const;

  private:
    struct WindowRecord {
        std::shared_ptr<HandleTable> handles = std::make_shared<HandleTable>();
        std::vector<std::string> webview_labels;
    };
    struct WebviewRecord {
        std::string window_label;
        std::shared_ptr<HandleTable> handles = std::make_shared<HandleTable>();
    };
    // By data directory ("" for the application's default one), with the web views entered
    // under each.
    struct DataContextEntry {
        std::shared_ptr<platform::WebsiteDataContext> context;
        std::set<std::string> webview_labels;
    };
    template <class Record>
    using ByLabel = std::map<std::string, Record, std::less<>>;

    std::expected<void, std::string> create_native(const WindowRequest& request);
    std::unique_ptr<platform::WebView> assemble_webview(platform::Window& window,
                                                        const WindowRequest& request);
    std::shared_ptr<platform::WebsiteDataContext> data_context_for(const WebviewRequest& request,
                                                                   const std::string& label);
    void drop_reservation(std::string_view label);

    WindowNeeds needs_;
    mutable PoisonableLock<ByLabel<WindowRecord>> windows_{"poisoned window manager"};
    mutable PoisonableLock<ByLabel<WebviewRecord>> webviews_{"poisoned webview manager"};
    PoisonableLock<ByLabel<DataContextEntry>> data_contexts_{"poisoned WebContext store"};
    // Native objects: main thread only.
    ByLabel<std::unique_ptr<platform::Window>> native_windows_;
    ByLabel<std::unique_ptr<platform::WebView>> native_webviews_;
    std::map<platform::WindowId, std::string> labels_by_id_;
};

}  // namespace velto
