// A channel that delivers one value: the first send takes it, later ones do nothing. Copies
// share the channel, and any thread may send.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace velto {

template <class Value>
class OneShot {
  public:
    using Sink = std::function<void(Value)>;

    OneShot() = default;
    explicit OneShot(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

    // False when a value had been sent before (or the channel is empty).
    bool send(Value value) const {
        if (!state_ || state_->sent.exchange(true)) {
            return false;
        }
        Sink sink;
        {
            // Released with the value, so whatever the sink holds goes with it.
            std::lock_guard lock(state_->mutex);
            sink = std::move(state_->sink);
        }
        if (sink) {
            sink(std::move(value));
        }
        return true;
    }

    bool sent() const { return state_ && state_->sent.load(); }

  private:
    struct State {
        explicit State(Sink first) : sink(std::move(first)) {}
        std::atomic<bool> sent{false};
        std::mutex mutex;
        Sink sink;
    };
    std::shared_ptr<State> state_;
};

}  // namespace velto
