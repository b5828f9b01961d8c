/*
 * Passes the one answer to a scheme request into its sink. Copies of a responder share one state,
 * so only the first respond() among all of them gets through.
 */
#include "platform/api/scheme.hpp"

#include <atomic>
#include <mutex>

namespace velto::platform {

struct SchemeResponder::State {
    std::atomic<bool> answered{false};
    std::mutex mutex;
    Sink sink;
};

SchemeResponder::SchemeResponder(Sink sink) : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
}

bool SchemeResponder::respond(SchemeResponse response) const {
    if (!state_ || state_->answered.exchange(true)) {
        return false;
    }
    Sink sink;
    {
        std::lock_guard lock(state_->mutex);
        // Moved out under the lock so the sink runs outside it and is let go after its single use.
        sink = std::move(state_->sink);
    }
    if (sink) {
        sink(std::move(response));
    }
    return true;
}

bool SchemeResponder::answered() const {
    return state_ && state_->answered.load();
}

}  // namespace velto::platform
