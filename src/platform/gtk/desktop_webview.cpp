#include "platform/gtk/desktop_webview.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "platform/gtk/desktop_loop.hpp"
#include "platform/gtk/desktop_scheme_request.hpp"
#include "platform/gtk/download_gate.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

namespace {

constexpr const char* kOwnerKey = "velto-webview";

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
    const auto origin = adopt(webkit_security_origin_new_for_uri(uri));
    const auto text = adopt(webkit_security_origin_to_string(origin.get()));
    return text && *text.get() != '\0' ? std::string(text.get()) : "null";
}

// A handler in the default world is reachable from every frame and names none. Ours is in a
// world of its own, which page scripts cannot enter, and the one script there is this relay,
// injected into the top frame. It forwards every "velto-ipc" event of the top window, whoever
// dispatched it (the top document, or a same-origin frame through `parent`), with the text the
// event carries and the top document's address.
constexpr const char* kBridgeWorld = "velto-bridge";
constexpr const char* kRelayScript = R"js(
window.addEventListener('velto-ipc', function (event) {
  const text = event.detail
  window.webkit.messageHandlers.ipc.postMessage(
    typeof text === 'string' ? [location.href, text] : [location.href])
})
)js";

// Top frame, at document start; in the page's own world when `world` is null.
void add_user_script(WebKitUserContentManager* content, const char* source, const char* world) {
    constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
    const auto script =
        adopt(world == nullptr ? webkit_user_script_new(source, frames, time, nullptr, nullptr)
                               : webkit_user_script_new_for_world(source, frames, time, world,
                                                                  nullptr, nullptr));
    webkit_user_content_manager_add_script(content, script.get());
}

std::string text_at(JSCValue* array, unsigned index) {
    const auto item = adopt(jsc_value_object_get_property_at_index(array, index));
    if (!item || !jsc_value_is_string(item.get())) {
        return {};
    }
    return text_of(adopt(jsc_value_to_string(item.get())).get());
}

// The relay's [address, text] pair; no text when the page posted something else.
ScriptMessage relayed_message(JSCValue* value) {
    ScriptMessage message;
    if (!jsc_value_is_array(value)) {
        return message;
    }
    message.top_document_url = text_at(value, 0);
    const auto text = adopt(jsc_value_object_get_property_at_index(value, 1));
    if (text && jsc_value_is_string(text.get())) {
        message.text = text_of(adopt(jsc_value_to_string(text.get())).get());
    }
    return message;
}

// A termination asked for through webkit_web_view_terminate_web_process is the program's own
// doing, not a crash; the engine names each.
constexpr std::array<std::pair<WebKitWebProcessTerminationReason, WebProcessEnd::Reason>, 3>
    kEndReasons{{
        {WEBKIT_WEB_PROCESS_CRASHED, WebProcessEnd::Reason::crashed},
        {WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, WebProcessEnd::Reason::exceeded_memory_limit},
        {WEBKIT_WEB_PROCESS_TERMINATED_BY_API, WebProcessEnd::Reason::requested},
    }};

// Printing is a command the access check decides, through the top page's window.print; a
// frame's own print(), which the program's scripts do not reach, shows no print dialog either.
gboolean refuse_print(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    return TRUE;
}

}  // namespace

DesktopWebView::DesktopWebView(DesktopLoop& loop, std::shared_ptr<DesktopDataContext> context,
                               WebViewDescription description, ObjectWatch watch,
                               CaptureDevices capture)
    : loop_(loop),
      context_(std::move(context)),
      description_(std::move(description)),
      watch_(std::move(watch)),
      content_(adopt(webkit_user_content_manager_new())) {
    for (const auto& [scheme, handler] : description_.schemes) {
        context_->register_scheme(scheme);
    }
    for (const auto& source : description_.user_scripts) {
        add_user_script(content_.get(), source.c_str(), nullptr);
    }
    add_user_script(content_.get(), kRelayScript, kBridgeWorld);
    webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), "ipc",
                                                                         kBridgeWorld);
    g_signal_connect(content_.get(), "script-message-received::ipc", G_CALLBACK(on_script_message),
                     this);

    // Ours whether or not a container holds it too, until the destructor.
    view_ = adopt(WEBKIT_WEB_VIEW(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_->context(),
                                       "user-content-manager", content_.get(), nullptr))));
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, this);

    auto* settings = webkit_web_view_get_settings(view_.get());
    if (description_.user_agent) {
        webkit_settings_set_user_agent(settings, description_.user_agent->c_str());
    }
    webkit_settings_set_enable_developer_extras(settings, description_.devtools);
    // Meetings: capture, decided per request below, and calls, which an engine built without
    // WebRTC leaves out whatever this says.
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings,
                                                    capture == CaptureDevices::engine_mock);

    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_.get(), "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_.get(), "print", G_CALLBACK(refuse_print), this);
    // Failures, TLS ones included (load-failed-with-tls-errors is left to its default, which
    // hands them on here): a failed navigation leaves the page shown.
    g_signal_connect(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
    // The context menu comes from the web process: a blank view without one gets ours. The
    // view hands every key to its web process first, so the menu keys are caught here.
    g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view_.get(), "key-press-event", G_CALLBACK(on_key_press), this);
    g_signal_connect(view_.get(), "destroy", G_CALLBACK(on_destroy), this);
    // Left alone, a view whose web process ended stays blank for good.
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                     this);
    // File inputs: WebKit's own chooser dialog (run-file-chooser left to its default).
    // Downloads: the save dialog, from the context's download-started (download_dialog.cpp);
    // what would start one that may not ask is refused before it does (download_gate.hpp).
    gate_downloads_of(view_.get());
    tell(watch_, view_.get());
    tell(watch_, content_.get());

    webkit_web_view_load_uri(view_.get(), description_.url.c_str());
}

DesktopWebView::~DesktopWebView() {
    reload_menu_.reset();  // detached while the view is still there
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    g_object_set_data(G_OBJECT(view_.get()), kOwnerKey, nullptr);
    if (!destroyed_) {
        gtk_widget_destroy(GTK_WIDGET(view_.get()));
    }
}

DesktopWebView* DesktopWebView::of(WebKitWebView* view) {
    return static_cast<DesktopWebView*>(g_object_get_data(G_OBJECT(view), kOwnerKey));
}

void DesktopWebView::handle_scheme_request(WebKitURISchemeRequest* request) {
    tell(watch_, request);
    const std::string scheme = text_of(webkit_uri_scheme_request_get_scheme(request));
    auto accepted = accept_scheme_request(request, loop_, watch_);
    const auto handler = description_.schemes.find(scheme);
    if (handler == description_.schemes.end() || !handler->second) {
        accepted.responder.respond(SchemeResponse{404, {}, {}});
        return;
    }
    loop_.guarded([&] { handler->second(std::move(accepted.request), accepted.responder); });
}

void DesktopWebView::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                       gpointer self) {
    auto& webview = *static_cast<DesktopWebView*>(self);
    if (!webview.description_.on_script_message) {
        return;
    }
    // Only the relay posts here (see kRelayScript).
    ScriptMessage message = relayed_message(webkit_javascript_result_get_js_value(result));
    webview.loop_.guarded([&] { webview.description_.on_script_message(std::move(message)); });
}

gboolean DesktopWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
    auto& webview = *static_cast<DesktopWebView*>(self);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        !webview.description_.decide_navigation) {
        return FALSE;
    }
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* request = webkit_navigation_action_get_request(action);
    const NavigationRequest navigation{text_of(webkit_uri_request_get_uri(request)), true};
    bool allowed = true;
    webview.loop_.guarded([&] { allowed = webview.description_.decide_navigation(navigation); });
    if (allowed) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean DesktopWebView::on_permission_request(WebKitWebView* view,
                                               WebKitPermissionRequest* request, gpointer self) {
    auto& webview = *static_cast<DesktopWebView*>(self);
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return FALSE;
    }
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // The request names no frame: the top document's origin stands for whichever frame asked.
    const MediaCaptureRequest capture{origin_of(webkit_web_view_get_uri(view)),
                                      webkit_user_media_permission_is_for_audio_device(media) != 0,
                                      webkit_user_media_permission_is_for_video_device(media) != 0};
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

void DesktopWebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto& webview = *static_cast<DesktopWebView*>(self);
    static constexpr std::array<std::pair<WebKitLoadEvent, PageLoadEvent::Stage>, 3> kStages{{
        {WEBKIT_LOAD_STARTED, PageLoadEvent::Stage::started},
        {WEBKIT_LOAD_COMMITTED, PageLoadEvent::Stage::committed},
        {WEBKIT_LOAD_FINISHED, PageLoadEvent::Stage::finished},
    }};
    if (event == WEBKIT_LOAD_COMMITTED) {
        ++webview.document_;
        webview.shows_page_ = true;
    }
    const auto stage = std::ranges::find(kStages, event, &decltype(kStages)::value_type::first);
    if (!webview.description_.on_page_load || stage == kStages.end()) {
        return;
    }
    const PageLoadEvent load{stage->second, text_of(webkit_web_view_get_uri(view))};
    webview.loop_.guarded([&] { webview.description_.on_page_load(load); });
}

// A load that fails before it commits leaves the document shown before (the engine drops the
// provisional one), so ending the signal here keeps the user's page as it was: a scheme the
// engine cannot show (a same-window mailto: link), an address that cannot be reached or is
// refused, a TLS failure. A view that shows nothing yet gets the engine's error page, which
// says why the window is empty; so does a failure after the commit, where the page before has
// gone already.
gboolean DesktopWebView::on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError*,
                                        gpointer self) {
    const auto& webview = *static_cast<DesktopWebView*>(self);
    return event == WEBKIT_LOAD_STARTED && webview.shows_page_ ? TRUE : FALSE;
}

gboolean DesktopWebView::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
    auto* any = reinterpret_cast<GdkEvent*>(event);
    return gdk_event_triggers_context_menu(any) != 0 &&
                   static_cast<DesktopWebView*>(self)->pop_up_reload_menu(any)
               ? TRUE
               : FALSE;
}

// The keys that ask for a context menu: Menu, and Shift+F10.
gboolean DesktopWebView::on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
    const bool shift = (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_SHIFT_MASK;
    const bool menu_key = event->keyval == GDK_KEY_Menu || (event->keyval == GDK_KEY_F10 && shift);
    return menu_key && static_cast<DesktopWebView*>(self)->pop_up_reload_menu(nullptr) ? TRUE
                                                                                       : FALSE;
}

bool DesktopWebView::pop_up_reload_menu(const GdkEvent* event) {
    if (!blank_reload_url_ || destroyed_) {
        return false;  // the engine's own menu
    }
    if (!reload_menu_) {
        reload_menu_ = std::make_unique<ReloadMenu>(widget(), [this] {
            if (const auto url = std::exchange(blank_reload_url_, std::nullopt)) {
                load_url(*url);
            }
        });
    }
    reload_menu_->pop_up(event);
    return true;
}

void DesktopWebView::on_web_process_terminated(WebKitWebView*,
                                               WebKitWebProcessTerminationReason reason,
                                               gpointer self) {
    auto& webview = *static_cast<DesktopWebView*>(self);
    // The document went with its process: nothing meant for it may land in the next one.
    ++webview.document_;
    webview.shows_page_ = false;
    const auto known =
        std::ranges::find(kEndReasons, reason, &decltype(kEndReasons)::value_type::first);
    const WebProcessEnd end{
        known == kEndReasons.end() ? WebProcessEnd::Reason::crashed : known->second,
        std::chrono::steady_clock::now()};
    if (webview.description_.on_web_process_ended) {
        webview.loop_.guarded([&] { webview.description_.on_web_process_ended(end); });
    }
}

void DesktopWebView::on_destroy(GtkWidget*, gpointer self) {
    static_cast<DesktopWebView*>(self)->destroyed_ = true;
}

void DesktopWebView::load_url(std::string_view url) {
    blank_reload_url_.reset();
    if (!destroyed_) {
        webkit_web_view_load_uri(view_.get(), std::string(url).c_str());
    }
}

void DesktopWebView::load_html(std::string_view html) {
    blank_reload_url_.reset();
    if (!destroyed_) {
        // No base address: the page is at about:blank, whose opaque origin no grant covers.
        webkit_web_view_load_html(view_.get(), std::string(html).c_str(), nullptr);
    }
}

void DesktopWebView::stay_blank(std::string_view reload_url) {
    // The engine starts a web process for a view only with a load, and none comes until then.
    blank_reload_url_ = std::string(reload_url);
}

void DesktopWebView::evaluate_script(std::string_view script) {
    if (!destroyed_) {
        webkit_web_view_evaluate_javascript(view_.get(), script.data(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

std::string DesktopWebView::url() const {
    return text_of(webkit_web_view_get_uri(view_.get()));
}

std::uint64_t DesktopWebView::document() const {
    return document_;
}

void DesktopWebView::execute_editing_command(EditingCommand command) {
    for (const auto& [known, name] : kEditingCommands) {
        if (known == command && !destroyed_) {
            webkit_web_view_execute_editing_command(view_.get(), name);
        }
    }
}

PhysicalPosition DesktopWebView::position() const {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view_.get()), &allocation);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_.get()));
    return {allocation.x * scale, allocation.y * scale};
}

PhysicalSize DesktopWebView::size() const {
    GtkAllocation allocation{};
    gtk_widget_get_allocation(GTK_WIDGET(view_.get()), &allocation);
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_.get()));
    return {static_cast<std::uint32_t>(allocation.width * scale),
            static_cast<std::uint32_t>(allocation.height * scale)};
}

}  // namespace velto::platform::gtk
