// The running shell: the composition root that builds its parts, wires each to the little it
// needs of the others, and runs the start, loop and exit steps. Built once by run and torn
// down once the loop and the exit steps are done, after the async runtime has stopped.
// Reached from outside through ShellHandle.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/platform.hpp"
#include "shell/bridge/page_bridge.hpp"
#include "shell/builder/plugin_registry.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/events/page_events.hpp"
#include "shell/loop/loop_event.hpp"
#include "shell/loop/main_thread.hpp"
#include "shell/loop/task_runtime.hpp"
#include "shell/menu/menu_store.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_handle.hpp"
#include "shell/shell_inputs.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/state/state_store.hpp"
#include "shell/windows/web_process_recovery.hpp"
#include "shell/windows/window_needs.hpp"
#include "shell/windows/window_registry.hpp"

namespace velto {

class Shell final : private WebviewServices, private WindowEvents {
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

    // Start.
    std::expected<void, ShellError> install_menu();
    std::expected<void, ShellError> add_builtin_plugins();
    void put_initial_state();

    // Loop.
    void handle_platform_event(const platform::PlatformEvent& event);
    void on_ready();
    void create_configured_windows();
    void close_requested(std::string_view label);
    void request_window_close(std::string_view label);
    void on_window_destroyed(platform::WindowId id);
    void on_theme_changed(const platform::WindowThemeChanged& change);
    void on_menu(const platform::MenuActivated& activation);
    std::vector<EventRecipients> own_page_listeners(std::string_view label, std::string_view event);
    void broadcast(const LoopEvent& event);
    void raise_exit_request(std::optional<int> status);
    void quit_loop(int status);
    void clear_handle_tables();

    // WebviewServices.
    std::vector<std::string> page_scripts(const WebviewRef& webview) override;
    void ipc_request(const WebviewRef& webview, platform::SchemeRequest request,
                     platform::SchemeResponder responder) override;
    void script_message(const WebviewRef& webview, platform::ScriptMessage message) override;
    bool allow_navigation(const WebviewRef& webview,
                          const platform::NavigationRequest& request) override;
    void page_loaded(const WebviewRef& webview, const platform::PageLoadEvent& event) override;
    void web_process_ended(const WebviewRef& webview, const platform::WebProcessEnd& end) override;
    void document_died(std::string_view webview_label);

    // WindowEvents.
    void webview_entered(std::string_view label) override;
    void window_created(std::string_view label) override;
    void webview_created(const WebviewRef& webview) override;
    void window_gone(std::string_view label, std::span<const std::string> webview_labels,
                     bool last_window) override;

    platform::Platform& platform_;
    // Declared first to go last: whatever spawns while the other parts go finds it stopped.
    TaskRuntime runtime_;
    MainThread main_thread_;
    ShellInputs inputs_;
    std::optional<platform::MenuBar> requested_menu_;
    bool default_menu_ = true;

    PluginRegistry plugins_;
    MenuStore menus_;
    StateStore state_;
    HandleTable global_handles_;
    // Given windows_ before it is built: neither reaches it until the shell runs.
    PageBridge bridge_;
    PageEvents events_;
    WindowRegistry windows_;
    WebProcessRecovery recovery_;  // main thread only
    bool ready_seen_ = false;
};

}  // namespace velto
