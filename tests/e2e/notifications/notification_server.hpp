// A notification server of the test's own on the session bus: it owns
// "org.freedesktop.Notifications" and records every "Notify" call it gets. One that
// advertises "body-markup" shows a body as such a server does (dunst, GNOME Shell): the links
// taken out and offered apart, the rest read as Pango markup, and "Unable to parse markup"
// when it is none. A test can make it hang: every call is then held unanswered until the
// release.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::e2e {

struct ReceivedNotification {
    std::string application_name;
    std::string summary;
    std::string body;
    std::map<std::string, std::string> hints;  // the string-valued ones
    std::string shown_body;                    // the text a person sees
    std::vector<std::string> offered_links;    // what a markup server offers to open
    std::chrono::steady_clock::time_point arrived;
};

struct ServerOptions {
    std::vector<std::string> capabilities{"body", "sound"};
    bool hanging = false;  // from the start
};

class NotificationServer {
  public:
    // Throws std::runtime_error when the name cannot be had on the session bus.
    NotificationServer() : NotificationServer(ServerOptions{}) {}
    explicit NotificationServer(ServerOptions options);
    ~NotificationServer();
    NotificationServer(const NotificationServer&) = delete;
    NotificationServer& operator=(const NotificationServer&) = delete;

    // Waits until at least `count` have come, or the limit has passed; what came by then.
    std::vector<ReceivedNotification> wait_for(std::size_t count, std::chrono::milliseconds limit);
    // Waits until one summary is `summary`, or the limit has passed; what came by then.
    std::vector<ReceivedNotification> wait_for_summary(const std::string& summary,
                                                       std::chrono::milliseconds limit);
    std::vector<ReceivedNotification> received();

    // Calls from now on are held, unanswered and unrecorded, until release(), which answers
    // them in order and serves as usual again.
    void hang();
    void release();
    // How many calls are held now; waits up to `limit` for at least one.
    std::size_t wait_for_held(std::chrono::milliseconds limit);

    struct Bus;

  private:
    // On the server's thread.
    void record(ReceivedNotification notification);
    void count_held(std::size_t held);

    std::size_t held_ = 0;
    std::unique_ptr<Bus> bus_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ReceivedNotification> received_;
};

}  // namespace velto::e2e
