// What windows/ needs of the rest of the shell, given when the registry is built. The shell's
// composition root implements both interfaces.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/platform.hpp"
#include "platform/api/scheme.hpp"
#include "platform/api/webview.hpp"
#include "shell/loop/main_thread.hpp"
#include "shell/shell_inputs.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

// What every web view is given beside its own pages and its media-capture rule. Main thread.
class WebviewServices {
  public:
    // Every script injected at document start, in injection order.
    virtual std::vector<std::string> page_scripts(const WebviewRef& webview) = 0;
    virtual void ipc_request(const WebviewRef& webview, platform::SchemeRequest request,
                             platform::SchemeResponder responder) = 0;
    virtual void script_message(const WebviewRef& webview, platform::ScriptMessage message) = 0;
    // False refuses the navigation.
    virtual bool allow_navigation(const WebviewRef& webview,
                                  const platform::NavigationRequest& request) = 0;
    virtual void page_loaded(const WebviewRef& webview, const platform::PageLoadEvent& event) = 0;
    // The web view's document died with its web process.
    virtual void web_process_ended(const WebviewRef& webview,
                                   const platform::WebProcessEnd& end) = 0;

  protected:
    ~WebviewServices() = default;
};

// What the rest of the shell hears of windows.
class WindowEvents {
  public:
    // On the creating thread: the web view is in the registries, its native one follows.
    virtual void webview_entered(std::string_view label) = 0;
    // Main thread, once the native objects exist.
    virtual void window_created(std::string_view label) = 0;
    virtual void webview_created(const WebviewRef& webview) = 0;
    // Main thread: the window and its web views have left the registries and the screen.
    virtual void window_gone(std::string_view label, std::span<const std::string> webview_labels,
                             bool last_window) = 0;

  protected:
    ~WindowEvents() = default;
};

struct WindowNeeds {
    platform::Platform& platform;
    MainThread& main_thread;
    const OwnPageServer& own_pages;  // the "velto" scheme of every web view
    WebviewServices& services;
    WindowEvents& events;
};

}  // namespace velto
