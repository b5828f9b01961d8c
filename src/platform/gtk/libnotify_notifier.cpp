#include "platform/gtk/libnotify_notifier.hpp"

#include <gio/gdesktopappinfo.h>

#include <string>

#include "platform/gtk/desktop_entry.hpp"
#include "platform/gtk/g_owned.hpp"
#include "platform/gtk/session_bus.hpp"

namespace velto::platform::gtk {

namespace {

// The sound theme's name for an incoming message: the desktop's notification sound.
constexpr const char* kDefaultSoundName = "message-new-instant";

// The bus takes only UTF-8; anything else would fail the whole message.
GOwned<char> valid_text(const std::string& text) {
    return adopt(g_utf8_make_valid(text.c_str(), -1));
}

struct SoundHint {
    std::optional<std::string> operator()(std::monostate) const { return std::nullopt; }
    std::optional<std::string> operator()(DefaultSound) const { return kDefaultSoundName; }
    std::optional<std::string> operator()(const std::string& name) const { return name; }
};

void set_hint(const NotifyLibrary& notify, NotifyNotification* notification, const char* key,
              const std::string& value) {
    notify.notification_set_hint_string(notification, key, valid_text(value).get());
}

// Work posted to the service thread; it catches its own exceptions.
struct Job {
    std::function<void()> work;
};

gboolean run_job(gpointer data) {
    static_cast<Job*>(data)->work();
    return G_SOURCE_REMOVE;
}

void drop_job(gpointer data) {
    delete static_cast<Job*>(data);
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier()
    : context_(adopt(g_main_context_new())), loop_(adopt(g_main_loop_new(context_.get(), FALSE))) {}

LibnotifyNotifier::~LibnotifyNotifier() {
    if (!thread_.joinable()) {
        return;  // never asked
    }
    // Through the context, so a quit that comes before the loop runs is not lost.
    g_main_context_invoke_full(
        context_.get(), G_PRIORITY_DEFAULT,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_.get(), nullptr);
    thread_.join();
}

void LibnotifyNotifier::serve() {
    g_main_context_push_thread_default(context_.get());
    g_main_loop_run(loop_.get());
    if (notify_ != nullptr && notify_->is_initted()) {
        notify_->uninit();
    }
    g_main_context_pop_thread_default(context_.get());
}

bool LibnotifyNotifier::ask_service_thread(std::function<bool()> job) {
    struct Call {
        bool ended = false;
        bool outcome = false;
    };
    std::call_once(started_, [this] { thread_ = std::jthread([this] { serve(); }); });
    auto call = std::make_shared<Call>();
    std::unique_lock lock(mutex_);
    // A call that hangs on the bus keeps the service thread; a later one is not posted behind
    // it, so nothing piles up there however long the bus takes.
    if (!call_ended_.wait_for(lock, kCallLimit, [this] { return !call_under_way_; })) {
        return false;
    }
    call_under_way_ = true;
    lock.unlock();
    auto* posted = new Job{[this, call, job = std::move(job)] {
        bool outcome = false;
        try {
            outcome = job();
        } catch (...) {
            // Not shown, as far as the caller can tell.
        }
        std::lock_guard ended(mutex_);
        call->outcome = outcome;
        call->ended = true;
        call_under_way_ = false;
        call_ended_.notify_all();
    }};
    g_main_context_invoke_full(context_.get(), G_PRIORITY_DEFAULT, run_job, posted, drop_job);
    lock.lock();
    return call_ended_.wait_for(lock, kCallLimit, [&call] { return call->ended; }) && call->outcome;
}

bool LibnotifyNotifier::parses_body_markup(const NotifyLibrary& notify) {
    if (!body_markup_) {
        GList* capabilities = notify.get_server_caps();
        if (capabilities == nullptr) {
            // Not known (no answer): escaped, since a markup server would otherwise act on the
            // page's tags; that no answer came also means the show will most likely fail.
            return true;
        }
        body_markup_ = false;
        for (GList* item = capabilities; item != nullptr; item = item->next) {
            if (g_strcmp0(static_cast<const char*>(item->data), "body-markup") == 0) {
                body_markup_ = true;
            }
        }
        g_list_free_full(capabilities, g_free);
    }
    return *body_markup_;
}

bool LibnotifyNotifier::show_now(const DesktopNotification& wanted) {
    if (!session_bus_address()) {
        return false;
    }
    if (notify_ == nullptr && (notify_ = notify_library()) == nullptr) {
        return false;
    }
    if (!bus_ && !(bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)))) {
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    const NotifyLibrary& notify = *notify_;
    const auto application = valid_text(wanted.application_name);
    if (!notify.is_initted() && !notify.init(application.get())) {
        return false;
    }
    // The page's body is plain text: a markup server gets it escaped, so it shows as written.
    auto body = valid_text(wanted.body);
    if (parses_body_markup(notify)) {
        body = adopt(g_markup_escape_text(body.get(), -1));
    }
    const auto notification =
        adopt(notify.notification_new(valid_text(wanted.title).get(), body.get(), nullptr));
    notify.notification_set_app_name(notification.get(), application.get());
    if (const auto sound = std::visit(SoundHint{}, wanted.sound)) {
        set_hint(notify, notification.get(), "sound-name", *sound);
    }
    if (wanted.desktop_entry) {
        set_hint(notify, notification.get(), "desktop-entry", *wanted.desktop_entry);
    }
    GOwned<GError> failure;
    const bool shown = notify.notification_show(notification.get(), into(failure)) != FALSE;
    if (!shown) {
        body_markup_.reset();
    }
    return shown;
}

bool LibnotifyNotifier::show(const DesktopNotification& notification) {
    return ask_service_thread([this, notification] { return show_now(notification); });
}

bool LibnotifyNotifier::has_desktop_entry(std::string_view id) {
    return ask_service_thread([file = desktop_entry_file(id)] {
        return adopt(g_desktop_app_info_new(file.c_str())) != nullptr;
    });
}

}  // namespace velto::platform::gtk
