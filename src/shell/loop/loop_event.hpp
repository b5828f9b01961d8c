// The events of the MainLoop as the plug-ins' loop-event hooks see them.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velto {

struct ReadyEvent {};

// Held back when a page of the window listens for "velto://close-requested".
struct WindowCloseRequestedEvent {
    std::string label;
};

struct WindowDestroyedEvent {
    std::string label;
};

// Raised when the last window has gone or a status was asked for; a hook may prevent it.
class ExitRequestedEvent {
  public:
    explicit ExitRequestedEvent(std::optional<int> status)
        : status_(status), prevented_(std::make_shared<std::atomic<bool>>(false)) {}

    std::optional<int> status() const { return status_; }
    void prevent_exit() const { prevented_->store(true); }
    bool exit_prevented() const { return prevented_->load(); }

  private:
    std::optional<int> status_;
    std::shared_ptr<std::atomic<bool>> prevented_;
};

struct ExitEvent {
    int status = 0;
};

using LoopEvent = std::variant<ReadyEvent, WindowCloseRequestedEvent, WindowDestroyedEvent,
                               ExitRequestedEvent, ExitEvent>;

}  // namespace velto
