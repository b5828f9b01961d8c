#include "platform/gtk/download_gate.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace velto::platform::gtk {

namespace {

// Set on a window while it shows a save dialog.
constexpr const char* kAskingKey = "velto-download-dialog";
// Set on a web view from a dismissed save dialog to the user's next click or key press in it.
constexpr const char* kHeldKey = "velto-downloads-held";
// Set on a web view once its downloads are gated.
constexpr const char* kGatedKey = "velto-downloads-gated";
// On a web view: the addresses of its last downloads refused, to the user's next act in it.
constexpr const char* kRefusedKey = "velto-downloads-refused";
// A page that floods clicks one link, or a few: enough to refuse those before they start.
constexpr std::size_t kRefusedKept = 8;

using RefusedAddresses = std::deque<std::string>;

constexpr std::string_view kWhitespace = " \t\n\r\f";

bool is_held(WebKitWebView* view) {
    return g_object_get_data(G_OBJECT(view), kHeldKey) != nullptr;
}

// The engine's own test for a response it makes a download: the type of its
// Content-Disposition is "attachment".
bool is_attachment(WebKitURIResponse* response) {
    auto* headers = webkit_uri_response_get_http_headers(response);
    const char* value =
        headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Content-Disposition");
    if (value == nullptr) {
        return false;
    }
    std::string_view type(value);
    type = type.substr(0, type.find(';'));
    const auto first = type.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) {
        return false;
    }
    type = type.substr(first, type.find_last_not_of(kWhitespace) - first + 1);
    return type.size() == 10 && g_ascii_strncasecmp(type.data(), "attachment", 10) == 0;
}

RefusedAddresses* refused_of(WebKitWebView* view) {
    return static_cast<RefusedAddresses*>(g_object_get_data(G_OBJECT(view), kRefusedKey));
}

// A link with a download attribute becomes a download from its navigation, which in this
// engine's interface names no such attribute. A link the page clicked by itself and whose
// address became a download the gate refused is taken for the same download again.
bool is_refused_link(WebKitWebView* view, WebKitNavigationPolicyDecision* decision) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    const auto* refused = refused_of(view);
    if (refused == nullptr || webkit_navigation_action_is_user_gesture(action) ||
        webkit_navigation_action_get_navigation_type(action) !=
            WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        return false;
    }
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri != nullptr && std::ranges::find(*refused, std::string_view(uri)) != refused->end();
}

bool would_start_refused_download(WebKitWebView* view, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return is_refused_link(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return is_attachment(webkit_response_policy_decision_get_response(
                WEBKIT_RESPONSE_POLICY_DECISION(decision)));
        default:
            return false;
    }
}

// Runs after the web view's own navigation policy: only what that lets through comes here.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    if (window_to_ask_on(view) != nullptr || !would_start_refused_download(view, decision, type)) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The engine's object is gone at once; its address is kept for the next clicks of its link.
void remember_refused(WebKitWebView* view, WebKitDownload* download) {
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (view == nullptr || uri == nullptr) {
        return;
    }
    try {
        auto* refused = refused_of(view);
        if (refused == nullptr) {
            auto owned = std::make_unique<RefusedAddresses>();
            refused = owned.get();
            g_object_set_data_full(G_OBJECT(view), kRefusedKey, owned.release(), [](gpointer data) {
                delete static_cast<RefusedAddresses*>(data);
            });
        }
        if (std::ranges::find(*refused, std::string_view(uri)) == refused->end()) {
            refused->emplace_back(uri);
            if (refused->size() > kRefusedKept) {
                refused->pop_front();
            }
        }
    } catch (...) {  // unkept, the next click of the link is refused as it starts
    }
}

// A page cannot make these: they come from the user's mouse and keyboard.
gboolean on_user_input(GtkWidget* view, GdkEvent*, gpointer) {
    g_object_set_data(G_OBJECT(view), kHeldKey, nullptr);
    g_object_set_data(G_OBJECT(view), kRefusedKey, nullptr);
    return GDK_EVENT_PROPAGATE;
}

}  // namespace

void gate_downloads_of(WebKitWebView* view) {
    if (g_object_get_data(G_OBJECT(view), kGatedKey) != nullptr) {
        return;
    }
    g_object_set_data(G_OBJECT(view), kGatedKey, GINT_TO_POINTER(1));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_user_input), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_user_input), nullptr);
}

GtkWindow* window_to_ask_on(WebKitWebView* view) {
    if (view == nullptr || is_held(view)) {
        return nullptr;
    }
    auto* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!GTK_IS_WINDOW(top) || !gtk_widget_is_toplevel(top) ||
        g_object_get_data(G_OBJECT(top), kAskingKey) != nullptr) {
        return nullptr;
    }
    return GTK_WINDOW(top);
}

bool cancel_if_unasked(WebKitDownload* download) {
    auto* view = webkit_download_get_web_view(download);
    if (window_to_ask_on(view) != nullptr) {
        return false;
    }
    remember_refused(view, download);
    webkit_download_cancel(download);
    return true;
}

void set_asking_on(GtkWindow* window, bool asking) {
    g_object_set_data(G_OBJECT(window), kAskingKey, asking ? GINT_TO_POINTER(1) : nullptr);
}

void hold_downloads_of(WebKitWebView* view) {
    gate_downloads_of(view);  // without its input watch, a hold would never end
    g_object_set_data(G_OBJECT(view), kHeldKey, GINT_TO_POINTER(1));
}

}  // namespace velto::platform::gtk
