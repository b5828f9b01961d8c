#include "platform/gtk/libnotify_notifier.hpp"

#include <gio/gdesktopappinfo.h>
#include <libnotify/notify.h>

#include <future>
#include <string>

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

void set_hint(NotifyNotification* notification, const char* key, const std::string& value) {
    notify_notification_set_hint_string(notification, key, valid_text(value).get());
}

// On the service thread.
bool show_now(const DesktopNotification& wanted) {
    if (!session_bus_address()) {
        return false;
    }
    const auto application = valid_text(wanted.application_name);
    if (!notify_is_initted() && !notify_init(application.get())) {
        return false;
    }
    const auto notification = adopt(notify_notification_new(
        valid_text(wanted.title).get(), valid_text(wanted.body).get(), nullptr));
    notify_notification_set_app_name(notification.get(), application.get());
    if (const auto sound = std::visit(SoundHint{}, wanted.sound)) {
        set_hint(notification.get(), "sound-name", *sound);
    }
    if (wanted.desktop_entry) {
        set_hint(notification.get(), "desktop-entry", *wanted.desktop_entry);
    }
    GOwned<GError> failure;
    return notify_notification_show(notification.get(), into(failure)) != FALSE;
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
    : context_(adopt(g_main_context_new())), loop_(adopt(g_main_loop_new(context_.get(), FALSE))) {
    thread_ = std::jthread([this] { serve(); });
}

LibnotifyNotifier::~LibnotifyNotifier() {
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
    if (notify_is_initted()) {
        notify_uninit();
    }
    g_main_context_pop_thread_default(context_.get());
}

bool LibnotifyNotifier::ask_service_thread(std::function<bool()> job) {
    // While a call hangs on the bus, later ones fail at once instead of queueing behind it.
    if (stalled_) {
        return false;
    }
    auto answer = std::make_shared<std::promise<bool>>();
    auto future = answer->get_future();
    auto* posted = new Job{[this, answer, job = std::move(job)] {
        bool outcome = false;
        try {
            outcome = job();
        } catch (...) {
            // Not shown, as far as the caller can tell.
        }
        answer->set_value(outcome);
        stalled_ = false;
    }};
    g_main_context_invoke_full(context_.get(), G_PRIORITY_DEFAULT, run_job, posted, drop_job);
    if (future.wait_for(kCallLimit) != std::future_status::ready) {
        stalled_ = true;
        // The answer may have come in between; then nothing hangs.
        if (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return false;
        }
        stalled_ = false;
    }
    try {
        return future.get();
    } catch (const std::future_error&) {
        return false;
    }
}

bool LibnotifyNotifier::show(const DesktopNotification& notification) {
    return ask_service_thread([notification] { return show_now(notification); });
}

bool LibnotifyNotifier::has_desktop_entry(std::string_view id) {
    return ask_service_thread([file = std::string(id) + ".desktop"] {
        return adopt(g_desktop_app_info_new(file.c_str())) != nullptr;
    });
}

}  // namespace velto::platform::gtk
