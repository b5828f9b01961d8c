#include <gtest/gtest.h>

#include "support/fatal_error.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {
namespace {

TEST(PoisonableLock, AHolderThatUnwindsPoisonsItForEveryLaterUser) {
    PoisonableLock<int> lock("poisoned window manager", 1);
    *lock.lock() = 2;
    EXPECT_EQ(*lock.lock(), 2);  // an ordinary release leaves it usable

    try {
        auto held = lock.lock();
        *held = 3;
        throw std::runtime_error("failure while holding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(lock.is_poisoned());
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            (void)lock.lock();
            FAIL() << "expected the poisoned lock to fail";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), "poisoned window manager");
        }
    }
}

TEST(PoisonableLock, TakingItDuringAnUnrelatedUnwindDoesNotPoisonIt) {
    PoisonableLock<int> lock("poisoned plugin store");
    struct Cleanup {
        PoisonableLock<int>& lock;
        ~Cleanup() { *lock.lock() = 5; }  // runs while an exception is in flight
    };
    try {
        Cleanup cleanup{lock};
        throw std::runtime_error("elsewhere");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(lock.is_poisoned());
    EXPECT_EQ(*lock.lock(), 5);
}

}  // namespace
}  // namespace velto
