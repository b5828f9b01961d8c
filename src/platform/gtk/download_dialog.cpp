#include "platform/gtk/download_dialog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/download_gate.hpp"
#include "platform/gtk/g_owned.hpp"
#include "support/bare_file_name.hpp"

namespace velto::platform::gtk {

// What each download's signals decide, and what is left to WebKit on purpose:
//   decide-destination    handled: held until the save dialog answers, then set or cancelled
//   created-destination   left: the file is created in our staging folder
//   received-data         left: nothing is shown while a download runs
//   failed                handled: the staging folder goes, with the engine's partial file
//   finished              handled: the file moves from the staging folder to the chosen place
namespace {

constexpr const char* kDownloadKey = "velto-download";

std::filesystem::path download_folder() {
    const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return folder != nullptr ? folder : g_get_home_dir();
}

// Moves the finished file to the chosen place: over what is there only when the dialog
// confirmed replacing it, never over a file that appeared since. A file that cannot move goes
// with the staging folder: a lost download, never a lost file of the user's.
bool move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                     bool replace) {
    if (replace) {
        return ::rename(from.c_str(), to.c_str()) == 0;
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // File systems without the no-replace rename: a new link fails where a file is.
    return errno != EEXIST && ::link(from.c_str(), to.c_str()) == 0;
}

// One download from its start to its end, kept as the download's data. The engine writes
// into a folder of our own beside the chosen file: after a failure or a cancel it removes
// the file it was writing, which would be the user's own file if that were the destination.
class SavedDownload {
  public:
    explicit SavedDownload(WebKitDownload* download) : download_(download) {}
    ~SavedDownload() {
        close_dialog();
        remove_staging();
    }
    SavedDownload(const SavedDownload&) = delete;
    SavedDownload& operator=(const SavedDownload&) = delete;

    static void follow(WebKitDownload* download) {
        auto saved = std::make_unique<SavedDownload>(download);
        g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination),
                         saved.get());
        g_signal_connect(download, "failed", G_CALLBACK(on_failed), saved.get());
        g_signal_connect(download, "finished", G_CALLBACK(on_finished), saved.get());
        g_object_set_data_full(G_OBJECT(download), kDownloadKey, saved.release(),
                               [](gpointer data) { delete static_cast<SavedDownload*>(data); });
    }

  private:
    static gboolean on_decide_destination(WebKitDownload*, const char* suggested, gpointer self) {
        auto& saved = *static_cast<SavedDownload*>(self);
        try {
            saved.ask(suggested == nullptr ? "" : suggested);
        } catch (...) {  // nothing crosses into the engine; nothing is saved unasked
            saved.close_dialog();
            webkit_download_cancel(saved.download_);
        }
        return TRUE;
    }

    static void on_response(GtkNativeDialog*, gint response, gpointer self) {
        auto& saved = *static_cast<SavedDownload*>(self);
        // A cancel may drop the engine's last reference, and with it this record.
        const auto download = retain(saved.download_);
        try {
            saved.answer(response);
        } catch (...) {
            saved.close_dialog();
            webkit_download_cancel(download.get());
        }
    }

    // The window goes first: as a dismissed dialog, though not by the user.
    static void on_window_destroyed(GtkWidget*, gpointer self) {
        on_response(nullptr, GTK_RESPONSE_NONE, self);
    }

    static void on_failed(WebKitDownload*, GError*, gpointer self) {
        auto& saved = *static_cast<SavedDownload*>(self);
        saved.failed_ = true;
        saved.close_dialog();
        saved.remove_staging();
    }

    // Also after a failure.
    static void on_finished(WebKitDownload*, gpointer self) {
        auto& saved = *static_cast<SavedDownload*>(self);
        if (!saved.failed_ && !saved.staging_.empty()) {
            move_into_place(saved.staged_file(), saved.destination_, saved.replace_);
        }
        saved.remove_staging();
    }

    void ask(const std::string& suggested) {
        auto* window = window_to_ask_on(webkit_download_get_web_view(download_));
        if (window == nullptr) {
            webkit_download_cancel(download_);
            return;
        }
        dialog_ = adopt(gtk_file_chooser_native_new(
            "Save File", window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel"));
        auto* chooser = GTK_FILE_CHOOSER(dialog_.get());
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_folder(chooser, download_folder().c_str());
        gtk_file_chooser_set_current_name(chooser, bare_file_name(suggested).c_str());
        // Not modal: a modal dialog takes the window's close button, Close Window and Quit
        // from the user (the toolkit drops a window's close request while another window of
        // its group holds the grab). The dialog goes with its window instead.
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), FALSE);
        g_signal_connect(dialog_.get(), "response", G_CALLBACK(on_response), this);
        window_ = retain(window);
        set_asking_on(window, true);
        g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
    }

    void answer(gint response) {
        GOwned<GFile> chosen;
        if (response == GTK_RESPONSE_ACCEPT && dialog_) {
            chosen = adopt(gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog_.get())));
        }
        // Dismissed by the user: the page asks no more until the user acts in it.
        auto* view = webkit_download_get_web_view(download_);
        if (response != GTK_RESPONSE_ACCEPT && response != GTK_RESPONSE_NONE && view != nullptr) {
            hold_downloads_of(view);
        }
        close_dialog();
        const auto path = chosen ? adopt(g_file_get_path(chosen.get())) : GOwned<char>();
        if (!path || !stage(path.get())) {
            webkit_download_cancel(download_);
            return;
        }
        const auto uri = adopt(g_filename_to_uri(staged_file().c_str(), nullptr, nullptr));
        webkit_download_set_allow_overwrite(download_, FALSE);
        webkit_download_set_destination(download_, uri.get());
    }

    // The chosen place, and a new folder of our own beside it for the engine to write in.
    bool stage(const char* chosen) {
        destination_ = chosen;
        std::error_code error;
        // A file there now is one the dialog has confirmed replacing.
        replace_ = std::filesystem::symlink_status(destination_, error).type() !=
                   std::filesystem::file_type::not_found;
        auto folder = (destination_.parent_path() / ".download-XXXXXX").string();
        if (g_mkdtemp_full(folder.data(), 0700) == nullptr) {
            return false;
        }
        staging_ = folder;
        return true;
    }

    std::filesystem::path staged_file() const { return staging_ / destination_.filename(); }

    void remove_staging() {
        if (!staging_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(staging_, ignored);
            staging_.clear();
        }
    }

    void close_dialog() {
        if (window_) {
            g_signal_handlers_disconnect_by_data(window_.get(), this);
            set_asking_on(window_.get(), false);
            window_.reset();
        }
        if (dialog_) {
            g_signal_handlers_disconnect_by_data(dialog_.get(), this);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_.get()));
            dialog_.reset();
        }
    }

    WebKitDownload* download_;  // owns this record
    GOwned<GtkFileChooserNative> dialog_;
    GOwned<GtkWindow> window_;  // while the dialog shows on it
    std::filesystem::path destination_;
    std::filesystem::path staging_;  // none until the user has chosen, and again at the end
    bool replace_ = false;
    bool failed_ = false;
};

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // One that can get no dialog goes at once: a page may start hundreds a second.
    if (cancel_if_unasked(download)) {
        return;
    }
    try {
        SavedDownload::follow(download);
    } catch (...) {  // unfollowed, it would be saved unasked
        webkit_download_cancel(download);
    }
}

}  // namespace

void save_downloads_through_dialog(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace velto::platform::gtk
