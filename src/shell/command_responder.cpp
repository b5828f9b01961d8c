/*
 * Gives each responder a shared state so that its copies answer at most once: an atomic flag picks
 * the single winner, and the winner takes the sink out under the mutex before calling it.
 */
#include "shell/command_responder.hpp"

#include <atomic>
#include <mutex>

namespace velto {

struct CommandResponder::State {
    std::atomic<bool> answered{false};
    std::mutex mutex;
    Sink sink;
};

CommandResponder::CommandResponder(Sink sink) : state_(std::make_shared<State>()) {
    state_->sink = std::move(sink);
}

bool CommandResponder::reply(CommandReply reply) const {
    // exchange sets the flag and returns its old value, so of two racing calls only the one that
    // saw false goes on; a default-built responder with no state refuses every reply.
    if (!state_ || state_->answered.exchange(true)) {
        return false;
    }
    Sink sink;
    {
        // Released with the answer, so whatever the sink holds goes with it.
        std::lock_guard lock(state_->mutex);
        sink = std::move(state_->sink);
    }
    if (sink) {
        sink(std::move(reply));
    }
    return true;
}

bool CommandResponder::answered() const {
    return state_ && state_->answered.load();
}

}  // namespace velto
