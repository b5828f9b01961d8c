// A web view inside a window, and what it is created with. Every member is called on the main
// thread only; so is every callback of the description.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/geometry.hpp"
#include "platform/api/scheme.hpp"

namespace velto::platform {

// Where a web view keeps cookies, local storage and caches.
class WebsiteDataContext {
  public:
    virtual ~WebsiteDataContext() = default;
    virtual bool is_persistent() const = 0;
};

struct ScriptMessage {
    std::optional<std::string> text;  // none when the page posted something else than a text
    // Address of the top frame's document: no other frame can reach the handler.
    std::string top_document_url;
};

struct NavigationRequest {
    std::string url;
    bool main_frame = true;
};

struct PageLoadEvent {
    // committed: a new document has replaced the one before.
    enum class Stage { started, committed, finished };
    Stage stage = Stage::started;
    std::string url;
};

struct MediaCaptureRequest {
    std::string origin;  // security origin of the requesting page, "scheme://host[:port]"
    bool audio = false;
    bool video = false;
};

enum class EditingCommand { undo, redo, cut, copy, paste, select_all };

// How the web process that showed a view's document ended: it crashed or was killed, the
// engine ended it for using too much memory, or the program asked for its end itself.
struct WebProcessEnd {
    enum class Reason { crashed, exceeded_memory_limit, requested };
    Reason reason = Reason::crashed;
    std::chrono::steady_clock::time_point time;  // when the backend heard of it
};

struct WebViewDescription {
    std::string url;
    std::optional<std::string> user_agent;
    std::shared_ptr<WebsiteDataContext> data_context;  // none: the default persistent one
    // Injected at document start into the main frame only, in this order.
    std::vector<std::string> user_scripts;
    // Custom URL schemes by scheme name.
    std::map<std::string, SchemeHandler> schemes;
    // The "ipc" script message handler.
    std::function<void(ScriptMessage)> on_script_message;
    // True lets the navigation go ahead; unset allows every navigation.
    std::function<bool(const NavigationRequest&)> decide_navigation;
    // True grants camera or microphone capture without asking; unset refuses.
    std::function<bool(const MediaCaptureRequest&)> decide_media_capture;
    std::function<void(const PageLoadEvent&)> on_page_load;
    // The document went with its web process (document() has moved on already) and the view
    // stays blank until something is loaded; unset leaves it blank.
    std::function<void(const WebProcessEnd&)> on_web_process_ended;
    bool devtools = false;
};

class WebView {
  public:
    virtual ~WebView() = default;

    virtual void load_url(std::string_view url) = 0;
    // Shows a page of the program's own, given as HTML, at "about:blank": an address no grant
    // covers, and one no page can send the view to with this content.
    virtual void load_html(std::string_view html) = 0;
    // For a view whose web process has ended: it stays blank and starts no web process until the
    // user asks for the page with Reload in its context menu, which loads `reload_url`. Any load
    // the program asks for ends this too.
    virtual void stay_blank(std::string_view reload_url) = 0;
    // Fire and forget: a failure (page gone) is dropped.
    virtual void evaluate_script(std::string_view script) = 0;
    virtual std::string url() const = 0;
    // Numbers the documents the view shows: grows by one each time a new one commits, and when
    // the one shown ends with its web process, so an answer can tell whether the page that
    // asked is still there.
    virtual std::uint64_t document() const = 0;
    virtual void execute_editing_command(EditingCommand command) = 0;
    virtual PhysicalPosition position() const = 0;
    virtual PhysicalSize size() const = 0;
};

}  // namespace velto::platform
