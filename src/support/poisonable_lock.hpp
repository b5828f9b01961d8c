// A mutex around a value that remembers being released while an exception unwound through the
// holder: the state behind it may be half-changed, so every later user fails with the lock's
// message instead of reading it.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "support/fatal_error.hpp"

namespace velto {

template <class Value, class Mutex = std::mutex>
class PoisonableLock {
  public:
    class Guard {
      public:
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Guard(Guard&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
        Guard& operator=(Guard&&) = delete;

        ~Guard() {
            if (owner_ == nullptr) {
                return;
            }
            if (std::uncaught_exceptions() > exceptions_) {
                owner_->poisoned_.store(true);
            }
            owner_->mutex_.unlock();
        }

        Value& operator*() const { return owner_->value_; }
        Value* operator->() const { return &owner_->value_; }

      private:
        friend class PoisonableLock;
        explicit Guard(PoisonableLock& owner)
            : owner_(&owner), exceptions_(std::uncaught_exceptions()) {}

        PoisonableLock* owner_;
        int exceptions_;
    };

    explicit PoisonableLock(std::string poisoned_message, Value value = Value{})
        : message_(std::move(poisoned_message)), value_(std::move(value)) {}

    PoisonableLock(const PoisonableLock&) = delete;
    PoisonableLock& operator=(const PoisonableLock&) = delete;

    // Throws FatalError with the lock's message when an earlier holder unwound.
    Guard lock() {
        mutex_.lock();
        if (poisoned_.load()) {
            mutex_.unlock();
            throw FatalError(message_);
        }
        return Guard(*this);
    }

    bool is_poisoned() const { return poisoned_.load(); }
    const std::string& poisoned_message() const { return message_; }

  private:
    std::string message_;
    Mutex mutex_;
    std::atomic<bool> poisoned_{false};
    Value value_;
};

}  // namespace velto
