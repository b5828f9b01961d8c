// The save dialog of the desktop backend in this process, on an X server of its own: when the
// window of a download goes while its dialog shows, the dialog goes with it, the download is
// cancelled, and the engine's download object does not outlive the test; once the dialog is
// dismissed, what the page goes on asking for no longer becomes an engine download object.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
// Every 300 ms a click of a download link and a frame sent to an attachment, each told to the
// server.
constexpr const char* kFloodPage =
    "<!doctype html><title>flood</title><a id=link download='saved.txt' href='/file'></a>"
    "<iframe id=frame></iframe><script>setInterval(() => {"
    " document.getElementById('link').click();"
    " document.getElementById('frame').src = '/attachment?' + Date.now();"
    " fetch('/asked', {cache: 'no-store'}) }, 300)</script>";
constexpr guint kLimitSeconds = 60;

test::TestReply page_reply(const test::TestRequest& request) {
    if (request.target == "/file") {
        return test::TestReply{.body = "saved"};
    }
    if (request.target.starts_with("/attachment")) {
        return test::TestReply{.headers = {{"Content-Disposition", "attachment; filename=a.txt"}},
                               .body = "attached"};
    }
    return test::TestReply{.headers = {{"Content-Type", "text/html"}},
                           .body = request.target == "/flood" ? kFloodPage : kPage};
}

GtkWindow* shown_save_dialog() {
    GList* windows = gtk_window_list_toplevels();  // the windows are lent, the list is ours
    GtkWindow* shown = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* title = gtk_window_get_title(window);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && title != nullptr &&
            std::string(title) == "Save File") {
            shown = window;
        }
    }
    g_list_free(windows);
    return shown;
}

bool save_dialog_shows() {
    return shown_save_dialog() != nullptr;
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

    // What `step` says once it ends the run (0 unless it quits otherwise); 1 at the limit.
    int run(std::function<void()> step) {
        step_ = std::move(step);
        const guint limit = g_timeout_add_seconds(
            kLimitSeconds,
            [](gpointer self) -> gboolean {
                static_cast<DownloadDialog*>(self)->platform_->loop().quit(1);
                return G_SOURCE_REMOVE;
            },
            this);
        const guint check = g_timeout_add(
            50,
            [](gpointer self) -> gboolean {
                static_cast<DownloadDialog*>(self)->step_();
                return G_SOURCE_CONTINUE;
            },
            this);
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

    // The window goes as soon as the dialog shows on it; done once the download has gone too.
    void close_window_under_dialog() {
        const bool shows = save_dialog_shows();
        if (shows && window_) {
            dialog_showed_ = true;
            webview_.reset();
            window_.reset();
        }
        if (dialog_showed_ && !shows && downloads_started_ > 0 && downloads_live_ == 0) {
            platform_->loop().quit(0);
        }
    }

    std::size_t asked() const {
        return static_cast<std::size_t>(
            std::ranges::count(server_.requests(), "/asked", &test::TestRequest::target));
    }

    void open() {
        WindowDescription frame;
        frame.title = "download";
        window_ = platform_->create_window(frame);
        WebViewDescription description;
        // Downloads from the program's own schemes fail in the engine: the page is on https.
        description.url = server_.origin_for_host("localhost") + page_;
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
    const test::TestHttpServer server_{page_reply, authority_};
    std::string page_ = "/";
    std::function<void()> step_;
    std::unique_ptr<DesktopPlatform> platform_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<WebView> webview_;
    bool dialog_showed_ = false;
    int downloads_started_ = 0;
    int downloads_live_ = 0;
};

TEST_F(DownloadDialog, AWindowThatGoesTakesItsDialogAndDownloadAlong) {
    EXPECT_EQ(run([this] { close_window_under_dialog(); }), 0)
        << "dialog shown: " << dialog_showed_ << ", downloads started: " << downloads_started_
        << ", still there: " << downloads_live_;
    EXPECT_TRUE(std::filesystem::is_empty(home_ / "Downloads"));
}

// The first click of the link after the dismissal teaches the gate its address, and an
// attachment let through before the dialog showed may still arrive: at most those two more
// download objects while the page asks twenty times more (a link and a frame each round).
TEST_F(DownloadDialog, AfterADismissalThePageStartsNoDownloadObjects) {
    page_ = "/flood";
    int started_at_dismissal = 0;
    std::size_t asked_at_dismissal = 0;
    bool dismissed = false;
    const int status = run([&] {
        if (auto* dialog = shown_save_dialog(); dialog != nullptr && !dismissed) {
            dismissed = true;
            started_at_dismissal = downloads_started_;
            asked_at_dismissal = asked();
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        }
        if (dismissed && (save_dialog_shows() || asked() >= asked_at_dismissal + 10)) {
            platform_->loop().quit(0);
        }
    });
    ASSERT_EQ(status, 0) << "no save dialog showed";
    EXPECT_FALSE(save_dialog_shows());
    EXPECT_LE(downloads_started_ - started_at_dismissal, 2);
    EXPECT_TRUE(std::filesystem::is_empty(home_ / "Downloads"));
}

}  // namespace
}  // namespace velto::platform::gtk
