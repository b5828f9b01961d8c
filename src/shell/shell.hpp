// The running shell's state: built once by run and torn down once the loop and the exit steps
// are done, after the async runtime has stopped. Reached from outside through ShellHandle.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/platform.hpp"
#include "shell/bridge/answer_batch.hpp"
#include "shell/bridge/bridge_key.hpp"
#include "shell/bridge/bridge_seam.hpp"
#include "shell/builder/plugin.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/events/event_listener_registry.hpp"
#include "shell/loop/async_runtime.hpp"
#include "shell/loop/loop_event.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"
#include "shell/shell_inputs.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/state/state_store.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {

struct RegisteredPlugin {
    PluginInstance plugin;
    bool set_up = false;
};

struct WindowRecord {
    std::shared_ptr<HandleTable> handles = std::make_shared<HandleTable>();
    std::vector<std::string> webview_labels;
};

struct WebviewRecord {
    std::string window_label;
    std::shared_ptr<HandleTable> handles = std::make_shared<HandleTable>();
};

// Website-data contexts by data directory ("" for the application's default one), with the
// web views entered under each.
struct DataContextEntry {
    std::shared_ptr<platform::WebsiteDataContext> context;
    std::set<std::string> webview_labels;
};

struct MenuStore {
    std::map<std::string, platform::Submenu> menus;  // by menu id
    std::optional<platform::MenuBar> application_menu;
};

class Shell {
  public:
    Shell(ShellBuilder builder, ShellInputs inputs, platform::Platform& platform);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Start steps up to handing control to the loop; the first failure stops it.
    std::expected<void, ShellError> start();
    // Runs the MainLoop, then the exit steps; returns the exit status.
    int run_loop();

    ShellHandle handle() { return ShellHandle(this); }

  private:
    friend class ShellHandle;
    using PluginRegistry = std::vector<RegisteredPlugin>;
    using WindowRegistry = std::map<std::string, WindowRecord, std::less<>>;
    using WebviewRegistry = std::map<std::string, WebviewRecord, std::less<>>;
    using DataContextStore = std::map<std::string, DataContextEntry, std::less<>>;

    // Start.
    std::expected<void, ShellError> add_builtin_plugin(PluginInstance plugin);
    std::expected<void, ShellError> initialize_plugin(RegisteredPlugin& entry);
    std::expected<void, ShellError> initialize_plugins();
    void put_initial_state();

    // Loop.
    void handle_platform_event(const platform::PlatformEvent& event);
    void on_ready();
    void create_configured_windows();
    void on_close_requested(platform::WindowId id);
    void on_window_destroyed(platform::WindowId id);
    void on_theme_changed(const platform::WindowThemeChanged& change);
    std::vector<EventRecipients> own_page_listeners(std::string_view label, std::string_view event);
    void on_menu(const platform::MenuActivated& activation);
    void broadcast(const LoopEvent& event);
    void raise_exit_request(std::optional<int> status);
    void quit_loop(int status);
    void clear_handle_tables();
    std::optional<std::string> label_of(platform::WindowId id) const;
    std::optional<std::string> focused_window_label() const;

    // Windows.
    std::expected<void, ShellError> create_window(WindowRequest request);
    std::expected<void, std::string> create_native(const WindowRequest& request);
    std::unique_ptr<platform::WebView> assemble_webview(platform::Window& window,
                                                        const WindowRequest& request);
    std::shared_ptr<platform::WebsiteDataContext> data_context_for(const WebviewRequest& request,
                                                                   const std::string& label);
    void request_window_close(std::string_view label);
    void destroy_window(std::string_view label);
    void forget_window(const std::string& label);
    bool decide_navigation(const WebviewRef& webview, const platform::NavigationRequest& request);
    void on_page_load(const WebviewRef& webview, const platform::PageLoadEvent& event);
    void announce_window_created(std::string_view label);
    void announce_webview_created(const WebviewRef& webview);

    // Answers by script: held for the end of the turn (AnswerBatches). Another script for a web
    // view first sends what is held for it, so that the page sees every script in order.
    void hold_answer(std::string_view webview_label, std::uint64_t document, std::string script);
    void flush_answers(std::string_view webview_label);
    void flush_all_answers();
    void evaluate_in_document(std::string_view webview_label,
                              const std::vector<DocumentScript>& scripts);

    // Events.
    void deliver(const std::vector<EventRecipients>& recipients, std::string_view event,
                 const nlohmann::json& payload);

    // Main-thread rule.
    bool is_main_thread() const;
    bool post(platform::Task task);
    AsyncRuntime& runtime();

    platform::Platform& platform_;
    // Set once, under runtime_once_, and never reset. Declared first to go last: whatever spawns
    // while the other parts go finds it stopped.
    std::once_flag runtime_once_;
    std::unique_ptr<AsyncRuntime> runtime_;
    ShellInputs inputs_;
    BridgeKey key_;
    std::string ipc_client_script_;
    BridgeSeam bridge_;
    std::optional<platform::MenuBar> requested_menu_;
    bool default_menu_ = true;

    PoisonableLock<PluginRegistry, std::recursive_mutex> plugins_{"poisoned plugin store"};
    PoisonableLock<WindowRegistry> windows_{"poisoned window manager"};
    PoisonableLock<WebviewRegistry> webviews_{"poisoned webview manager"};
    PoisonableLock<DataContextStore> data_contexts_{"poisoned WebContext store"};
    PoisonableLock<MenuStore> menus_{"poisoned menu mutex"};
    StateStore state_;
    HandleTable global_handles_;
    EventListenerRegistry listeners_;
    AnswerBatches answers_;  // main thread only

    std::thread::id main_thread_;

    // Native objects: touched on the main thread only.
    std::map<std::string, std::unique_ptr<platform::Window>, std::less<>> native_windows_;
    std::map<std::string, std::unique_ptr<platform::WebView>, std::less<>> native_webviews_;
    std::map<platform::WindowId, std::string> labels_by_id_;
    bool ready_seen_ = false;
};

}  // namespace velto
