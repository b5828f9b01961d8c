// A WebKitWebView filling its window's content area, wired to the shell's callbacks.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/api/webview.hpp"
#include "platform/gtk/capture_devices.hpp"
#include "platform/gtk/desktop_data_context.hpp"
#include "platform/gtk/g_owned.hpp"
#include "platform/gtk/object_watch.hpp"
#include "platform/gtk/reload_menu.hpp"

namespace velto::platform::gtk {

class DesktopLoop;

class DesktopWebView : public WebView {
  public:
    DesktopWebView(DesktopLoop& loop, std::shared_ptr<DesktopDataContext> context,
                   WebViewDescription description, ObjectWatch watch = {},
                   CaptureDevices capture = CaptureDevices::system);
    ~DesktopWebView() override;
    DesktopWebView(const DesktopWebView&) = delete;
    DesktopWebView& operator=(const DesktopWebView&) = delete;

    // The wrapper of a WebKit view, if it is one of ours.
    static DesktopWebView* of(WebKitWebView* view);

    GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
    void handle_scheme_request(WebKitURISchemeRequest* request);

    void load_url(std::string_view url) override;
    void load_html(std::string_view html) override;
    void stay_blank(std::string_view reload_url) override;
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
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError*,
                                   gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    // While the view stays blank: the one context menu it has, which loads the page again.
    bool pop_up_reload_menu(const GdkEvent* event);

    DesktopLoop& loop_;
    std::shared_ptr<DesktopDataContext> context_;
    WebViewDescription description_;
    ObjectWatch watch_;
    GOwned<WebKitUserContentManager> content_;
    GOwned<WebKitWebView> view_;  // dropped first
    bool destroyed_ = false;
    std::uint64_t document_ = 0;
    bool shows_page_ = false;  // a document has committed since the view or its process began
    std::optional<std::string> blank_reload_url_;  // while it stays blank: what Reload loads
    std::unique_ptr<ReloadMenu> reload_menu_;      // made when first asked for
};

}  // namespace velto::platform::gtk
