#include <gtest/gtest.h>

#include <stdexcept>

#include "context/access/build_access_rules.hpp"
#include "context/access/locked_access_rules.hpp"

namespace quillmere {
namespace {

struct AnyEntry {
    static std::expected<AnyEntry, std::string> from_scope_value(const nlohmann::json&) {
        return AnyEntry{};
    }
};

// A holder that unwound leaves the rules poisoned: the check and both lookups go through the
// lock, so each fails with its message instead of reading a half-changed record.
TEST(LockedAccessRules, CheckAndScopeLookupsTakeTheLock) {
    const LockedAccessRules rules(build_access_rules());
    ASSERT_TRUE(rules.admit("plugin:opener|open_url", "main", "main", OwnPages{}));
    ASSERT_TRUE(rules.command_scope<AnyEntry>(1));
    try {
        const auto held = rules.lock();
        throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    const auto poisoned = [](const velto::FatalError& error) {
        EXPECT_STREQ(error.what(), "poisoned access rules");
    };
    try {
        (void)rules.admit("plugin:opener|open_url", "main", "main", OwnPages{});
        ADD_FAILURE() << "the check ran on poisoned rules";
    } catch (const velto::FatalError& error) {
        poisoned(error);
    }
    EXPECT_THROW((void)rules.command_scope<AnyEntry>(1), velto::FatalError);
    EXPECT_THROW((void)rules.global_scope<AnyEntry>("opener"), velto::FatalError);
}

}  // namespace
}  // namespace quillmere
