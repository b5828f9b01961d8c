/*
 * Wraps one WebKitWebView per GtkShellWebView and passes its signals on to the callbacks in the
 * WebViewDescription. The constructor registers the description's schemes, injects its user
 * scripts, and connects each signal with the wrapper as its data. The view points back to its
 * wrapper under kOwnerKey, which of() reads and which scheme routing relies on. Each call into a
 * description callback goes through the loop's guarded call. The destroy signal marks the widget
 * gone so that later calls skip it, and the destructor disconnects its handlers before it destroys
 * and releases the view.
 */
#include "platform/gtk/gtk_webview.hpp"

#include <array>
#include <utility>

#include "platform/gtk/gtk_loop.hpp"
#include "platform/gtk/gtk_scheme_request.hpp"

namespace velto::platform::gtk {

namespace {

// Cleared in the destructor, so a view that outlives its wrapper maps to no owner and its scheme
// requests get 404.
constexpr const char* kOwnerKey = "velto-webview";

// execute_editing_command scans this table, so a command with no entry here does nothing.
constexpr std::array<std::pair<EditingCommand, const char*>, 6> kEditingCommands{{
    {EditingCommand::undo, WEBKIT_EDITING_COMMAND_UNDO},
    {EditingCommand::redo, WEBKIT_EDITING_COMMAND_REDO},
    {EditingCommand::cut, WEBKIT_EDITING_COMMAND_CUT},
    {EditingCommand::copy, WEBKIT_EDITING_COMMAND_COPY},
    {EditingCommand::paste, WEBKIT_EDITING_COMMAND_PASTE},
    {EditingCommand::select_all, WEBKIT_EDITING_COMMAND_SELECT_ALL},
}};

std::string text_of(const char* text) {
    return text == nullptr ? std::string() : text;
}

std::string origin_of(const char* uri) {
    if (uri == nullptr) {
        return "null";
    }
    auto* origin = webkit_security_origin_new_for_uri(uri);
    gchar* text = webkit_security_origin_to_string(origin);
    std::string result = text_of(text);
    g_free(text);
    webkit_security_origin_unref(origin);
    return result.empty() ? "null" : result;
}

// Each script goes into the top frame only, at document start, before the page's own scripts run;
// the reference webkit_user_script_new returned is dropped once the script has been added.
void add_user_scripts(WebKitUserContentManager* content, const std::vector<std::string>& scripts) {
    for (const auto& source : scripts) {
        auto* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
}

}  // namespace

GtkShellWebView::GtkShellWebView(GtkLoop& loop, std::shared_ptr<GtkDataContext> context,
                                 WebViewDescription description)
    : loop_(loop),
      context_(std::move(context)),
      description_(std::move(description)),
      content_(webkit_user_content_manager_new()) {
    // Schemes go onto the shared data context before the load at the end of this constructor, so
    // the first page can already use them.
    for (const auto& [scheme, handler] : description_.schemes) {
        context_->register_scheme(scheme);
    }
    add_user_scripts(content_, description_.user_scripts);
    // Pages post to this wrapper through the "ipc" message handler, and each message arrives in
    // on_script_message.
    webkit_user_content_manager_register_script_message_handler(content_, "ipc");
    g_signal_connect(content_, "script-message-received::ipc", G_CALLBACK(on_script_message), this);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_->context(),
                                         "user-content-manager", content_, nullptr));
    // Sinks the floating reference so the wrapper holds one of its own, and the view survives
    // being removed from any container it is put in.
    g_object_ref_sink(view_);
    g_object_set_data(G_OBJECT(view_), kOwnerKey, this);

    auto* settings = webkit_web_view_get_settings(view_);
    if (description_.user_agent) {
        webkit_settings_set_user_agent(settings, description_.user_agent->c_str());
    }
    webkit_settings_set_enable_developer_extras(settings, description_.devtools);
    // Media capture stays enabled on every view; whether a page may capture is decided for each
    // request in on_permission_request.
    webkit_settings_set_enable_media_stream(settings, TRUE);

    // Every handler receives this wrapper as its data, which the destructor uses to disconnect all
    // of them at once.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "destroy", G_CALLBACK(on_destroy), this);
    // File inputs: WebKit's own chooser dialog (run-file-chooser left to its default).

    webkit_web_view_load_uri(view_, description_.url.c_str());
}

// Handlers are disconnected first so that gtk_widget_destroy cannot call back into a wrapper that
// is going away; a widget already destroyed is not destroyed a second time, and the references
// from the constructor are dropped last.
GtkShellWebView::~GtkShellWebView() {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_set_data(G_OBJECT(view_), kOwnerKey, nullptr);
    if (!destroyed_) {
        gtk_widget_destroy(GTK_WIDGET(view_));
    }
    g_object_unref(view_);
    g_object_unref(content_);
}

GtkShellWebView* GtkShellWebView::of(WebKitWebView* view) {
    return static_cast<GtkShellWebView*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
}

// The responder is made before the lookup, so even a 404 goes through it, and the request stays
// held until it is answered.
void GtkShellWebView::handle_scheme_request(WebKitURISchemeRequest* request) {
    const std::string scheme = text_of(webkit_uri_scheme_request_get_scheme(request));
    auto responder = responder_for(request, loop_);
    const auto handler = description_.schemes.find(scheme);
    // An unknown scheme, or one registered with an empty handler, gets 404 without its body being
    // read.
    if (handler == description_.schemes.end() || !handler->second) {
        responder.respond(SchemeResponse{404, {}, {}});
        return;
    }
    auto read = read_scheme_request(request);
    // The request is moved into the handler and the responder copied, so the handler can answer
    // later or from another thread.
    loop_.guarded([&] { handler->second(std::move(read), responder); });
}

void GtkShellWebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                        gpointer self) {
    auto& webview = *static_cast<GtkShellWebView*>(self);
    if (!webview.description_.on_script_message) {
        return;
    }
    ScriptMessage message;
    auto* value = webkit_javascript_result_get_js_value(result);
    // A message that is not a string is still delivered, with empty text.
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        message.text = text_of(text);
        g_free(text);
    }
    // WebKitGTK names no frame; only the main frame holds the page scripts that post here.
    message.frame_url = text_of(webkit_web_view_get_uri(webview.view_));
    webview.loop_.guarded([&] { webview.description_.on_script_message(std::move(message)); });
}

gboolean GtkShellWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self) {
    auto& webview = *static_cast<GtkShellWebView*>(self);
    // Only navigation actions are judged, and only when a decide_navigation callback exists;
    // everything else returns FALSE so that later handlers and WebKit's default decide.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        !webview.description_.decide_navigation) {
        return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(action);
    const NavigationRequest navigation{text_of(webkit_uri_request_get_uri(request)), true};
    // Starts as allowed, so only a false result from the callback ignores the navigation, and TRUE
    // then stops the signal.
    bool allowed = true;
    webview.loop_.guarded([&] { allowed = webview.description_.decide_navigation(navigation); });
    if (allowed) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean GtkShellWebView::on_permission_request(WebKitWebView* view,
                                                WebKitPermissionRequest* request, gpointer self) {
    auto& webview = *static_cast<GtkShellWebView*>(self);
    // Other kinds of permission are left to later handlers and to WebKit's default.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return FALSE;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The request names no frame: the page's main frame is the requester.
    const MediaCaptureRequest capture{origin_of(webkit_web_view_get_uri(view)),
                                      webkit_user_media_permission_is_for_audio_device(media) != 0,
                                      webkit_user_media_permission_is_for_video_device(media) != 0};
    // Without a callback, capture is denied; either way the request is settled here, hence TRUE.
    bool granted = false;
    if (webview.description_.decide_media_capture) {
        webview.loop_.guarded(
            [&] { granted = webview.description_.decide_media_capture(capture); });
    }
    if (granted) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

void GtkShellWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto& webview = *static_cast<GtkShellWebView*>(self);
    // Only the started and finished stages are reported, each with the view's address at that
    // moment; redirect and commit stages are dropped.
    if (!webview.description_.on_page_load ||
        (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED)) {
        return;
    }
    const PageLoadEvent load{event == WEBKIT_LOAD_STARTED ? PageLoadEvent::Stage::started
                                                          : PageLoadEvent::Stage::finished,
                             text_of(webkit_web_view_get_uri(view))};
    webview.loop_.guarded([&] { webview.description_.on_page_load(load); });
}

void GtkShellWebView::on_destroy(GtkWidget*, gpointer self) {
    // After this, load_url, evaluate_script and execute_editing_command do nothing, and the
    // destructor skips destroying the widget.
    static_cast<GtkShellWebView*>(self)->destroyed_ = true;
}

void GtkShellWebView::load_url(std::string_view url) {
    if (!destroyed_) {
        webkit_web_view_load_uri(view_, std::string(url).c_str());
    }
}

void GtkShellWebView::evaluate_script(std::string_view script) {
    if (!destroyed_) {
        // The script is passed with its length, so the string_view needs no terminating nul.
        webkit_web_view_evaluate_javascript(view_, script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

std::string GtkShellWebView::url() const {
    return text_of(webkit_web_view_get_uri(view_));
}

void GtkShellWebView::execute_editing_command(EditingCommand command) {
    for (const auto& [known, name] : kEditingCommands) {
        if (known == command && !destroyed_) {
            webkit_web_view_execute_editing_command(view_, name);
        }
    }
}

// Turns the GTK allocation into physical pixels: at scale factor 2, an x of 10 becomes 20.
PhysicalPosition GtkShellWebView::position() const {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
    return {allocation.x * scale, allocation.y * scale};
}

// At scale factor 2, an allocation 400 wide becomes 800 physical pixels.
PhysicalSize GtkShellWebView::size() const {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
    return {static_cast<std::uint32_t>(allocation.width * scale),
            static_cast<std::uint32_t>(allocation.height * scale)};
}

}  // namespace velto::platform::gtk
