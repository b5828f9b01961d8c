// A WebKitWebView filling its window's content area, wired to the shell's callbacks.
#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "platform/api/webview.hpp"
#include "platform/gtk/gtk_data_context.hpp"

namespace velto::platform::gtk {

class GtkLoop;

// Owns one WebKitWebView and its content manager, and answers the shell's WebView calls on the
// main thread's widget.
class GtkShellWebView : public WebView {
  public:
    GtkShellWebView(GtkLoop& loop, std::shared_ptr<GtkDataContext> context,
                    WebViewDescription description);
    ~GtkShellWebView() override;
    GtkShellWebView(const GtkShellWebView&) = delete;
    GtkShellWebView& operator=(const GtkShellWebView&) = delete;

    // The wrapper of a WebKit view, if it is one of ours.
    static GtkShellWebView* of(WebKitWebView* view);

    // Borrowed: the wrapper keeps the reference, so the caller gets no ownership.
    GtkWidget* widget() const { return GTK_WIDGET(view_); }
    // Called by route_scheme_request for each request of this view; every request gets an answer,
    // 404 when no handler fits.
    void handle_scheme_request(WebKitURISchemeRequest* request);

    void load_url(std::string_view url) override;
    void evaluate_script(std::string_view script) override;
    std::string url() const override;
    std::uint64_t document() const override;
    void execute_editing_command(EditingCommand command) override;
    PhysicalPosition position() const override;
    PhysicalSize size() const override;

  private:
    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                          gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);

    // Held by reference, so the loop must outlive this wrapper and any responder it hands out.
    GtkLoop& loop_;
    // Shared, so the data context with its registered schemes lives at least as long as this view.
    std::shared_ptr<GtkDataContext> context_;
    WebViewDescription description_;
    // One reference from webkit_user_content_manager_new, dropped in the destructor.
    WebKitUserContentManager* content_;
    // One reference of its own from ref_sink, dropped in the destructor after the widget is
    // destroyed.
    WebKitWebView* view_;
    // Set by the widget's destroy signal; from then on view_ stays referenced but is no longer
    // driven.
    bool destroyed_ = false;
    std::uint64_t document_ = 0;
};

}  // namespace velto::platform::gtk
