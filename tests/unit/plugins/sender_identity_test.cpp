/*
 * Tests SenderIdentity::settle, which takes an id and a lookup callable. It returns the id only
 * when the lookup reports an entry, and it remembers the outcome so that the lookup runs at most
 * once per object. That holds when many threads make the first call together, when the lookup
 * returns false and when it throws.
 */
#include "plugins/notification/sender_identity.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace velto {
namespace {

TEST(SenderIdentity, ConcurrentFirstCallsLookTheEntryUpOnceAndAllSeeIt) {
    SenderIdentity identity;
    // Atomic because up to sixteen threads may run the lookup at once if settle fails to serialize
    // them.
    std::atomic<int> lookups = 0;
    const auto slow_lookup = [&lookups](std::string_view id) {
        ++lookups;
        // The sleep keeps the first lookup in progress while the other callers arrive, so a second
        // lookup would be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return id == "com.quillmere.org";
    };
    constexpr int kCallers = 16;
    // Every caller waits here until all sixteen have arrived, so their first calls overlap.
    std::latch start(kCallers);
    std::vector<std::optional<std::string>> seen(kCallers);
    {
        // The jthreads join when this block ends, so lookups and seen are final by the checks
        // below.
        std::vector<std::jthread> callers;
        for (int i = 0; i < kCallers; ++i) {
            callers.emplace_back([&, i] {
                start.arrive_and_wait();
                seen[static_cast<std::size_t>(i)] =
                    identity.settle("com.quillmere.org", slow_lookup);
            });
        }
    }
    EXPECT_EQ(lookups, 1);
    for (const auto& entry : seen) {
        EXPECT_EQ(entry, "com.quillmere.org");
    }
}

TEST(SenderIdentity, WithoutAnEntryNoneIsClaimedAndAFailedLookupIsNotRepeated) {
    int lookups = 0;
    SenderIdentity missing;
    EXPECT_EQ(missing.settle("com.quillmere.org",
                             [&](std::string_view) {
                                 ++lookups;
                                 return false;
                             }),
              std::nullopt);
    SenderIdentity failing;
    const auto throwing = [&](std::string_view) -> bool {
        ++lookups;
        throw std::runtime_error("no desktop database");
    };
    // A lookup that throws yields nullopt, and the failure is remembered.
    EXPECT_EQ(failing.settle("com.quillmere.org", throwing), std::nullopt);
    // Even a lookup that would succeed is not run, so lookups ends at 2, one for each object.
    EXPECT_EQ(failing.settle("com.quillmere.org", [](std::string_view) { return true; }),
              std::nullopt);
    EXPECT_EQ(lookups, 2);
}

}  // namespace
}  // namespace velto
