// The save dialog of the desktop backend in this process, on an X server of its own: when the
// window of a download goes while its dialog shows, the dialog goes with it, the download is
// cancelled, and the engine's download object does not outlive the test.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "platform/gtk/desktop_platform.hpp"
#include "platform/gtk/desktop_webview.hpp"
#include "test_authority.hpp"
#include "test_folder.hpp"
#include "test_http_server.hpp"

namespace velto::platform::gtk {
namespace {

constexpr const char* kPage =
    "<!doctype html><title>download</title><a id=link download='saved.txt' href='/file'></a>"
    "<script>document.getElementById('link').click()</script>";
constexpr guint kLimitSeconds = 60;

bool save_dialog_shows() {
    GList* windows = gtk_window_list_toplevels();  // the windows are lent, the list is ours
    bool shows = false;
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        shows = shows || (gtk_widget_get_visible(GTK_WIDGET(window)) && title != nullptr &&
                          std::string(title) == "Save File");
    }
    g_list_free(windows);
    return shows;
}

class DownloadDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        // Before GLib first reads them: nothing of the user's is seen or written.
        std::filesystem::create_directories(home_ / "Downloads");
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        platform_ = std::make_unique<DesktopPlatform>(DesktopPlatformOptions{
            .application_id = "com.quillmere.download-dialog-test",
            .allowed_certificates = {{.host = "localhost", .pem = authority_.certificate_pem}}});
    }
    void TearDown() override {
        webview_.reset();
        window_.reset();
        platform_.reset();
        e2e::remove_test_folder(home_);
    }

    // 0 once the dialog has come and gone and the download object with it; 1 at the limit.
    int run() {
        const guint limit = g_timeout_add_seconds(
            kLimitSeconds,
            [](gpointer self) -> gboolean {
                static_cast<DownloadDialog*>(self)->platform_->loop().quit(1);
                return G_SOURCE_REMOVE;
            },
            this);
        const guint check = g_timeout_add(50, &DownloadDialog::check, this);
        const int status = platform_->loop().run([this](const PlatformEvent& event) {
            if (std::holds_alternative<LoopReady>(event)) {
                open();
            }
        });
        g_source_remove(check);
        if (status != 1) {
            g_source_remove(limit);
        }
        return status;
    }

    // The window goes as soon as the dialog shows on it.
    static gboolean check(gpointer data) {
        auto& test = *static_cast<DownloadDialog*>(data);
        const bool shows = save_dialog_shows();
        if (shows && test.window_) {
            test.dialog_showed_ = true;
            test.webview_.reset();
            test.window_.reset();
        }
        if (test.dialog_showed_ && !shows && test.downloads_started_ > 0 &&
            test.downloads_live_ == 0) {
            test.platform_->loop().quit(0);
        }
        return G_SOURCE_CONTINUE;
    }

    void open() {
        WindowDescription frame;
        frame.title = "download";
        window_ = platform_->create_window(frame);
        WebViewDescription description;
        // Downloads from the program's own schemes fail in the engine: the page is on https.
        description.url = server_.origin_for_host("localhost") + "/";
        description.data_context = platform_->ephemeral_data_context();
        webview_ = platform_->create_webview(*window_, std::move(description));
        auto* view = WEBKIT_WEB_VIEW(dynamic_cast<DesktopWebView&>(*webview_).widget());
        g_signal_connect(webkit_web_view_get_context(view), "download-started",
                         G_CALLBACK(&DownloadDialog::on_download_started), this);
    }

    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        auto& test = *static_cast<DownloadDialog*>(data);
        ++test.downloads_started_;
        ++test.downloads_live_;
        g_object_weak_ref(
            G_OBJECT(download),
            [](gpointer self, GObject*) { --static_cast<DownloadDialog*>(self)->downloads_live_; },
            data);
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-download-dialog-" + std::to_string(getpid()));
    const test::TestAuthority authority_ = test::TestAuthority::make();
    const test::TestHttpServer server_{
        [](const test::TestRequest& request) {
            return request.target == "/file"
                       ? test::TestReply{.body = "saved"}
                       : test::TestReply{.headers = {{"Content-Type", "text/html"}}, .body = kPage};
        },
        authority_};
    std::unique_ptr<DesktopPlatform> platform_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<WebView> webview_;
    bool dialog_showed_ = false;
    int downloads_started_ = 0;
    int downloads_live_ = 0;
};

TEST_F(DownloadDialog, AWindowThatGoesTakesItsDialogAndDownloadAlong) {
    EXPECT_EQ(run(), 0) << "dialog shown: " << dialog_showed_
                        << ", downloads started: " << downloads_started_
                        << ", still there: " << downloads_live_;
    EXPECT_TRUE(std::filesystem::is_empty(home_ / "Downloads"));
}

}  // namespace
}  // namespace velto::platform::gtk
