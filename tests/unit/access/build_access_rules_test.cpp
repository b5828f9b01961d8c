/*
 * Checks that build_access_rules stops with a velto::FatalError when a built-in origin pattern
 * made from the domain or the development host fails to parse. It also checks that the error
 * carries the unwrap message and the recorded source position.
 */
#include "context/access/build_access_rules.hpp"

#include <gtest/gtest.h>

#include "support/fatal_error.hpp"

namespace quillmere {
namespace {

TEST(BuildAccessRules, ABuiltInPatternThatDoesNotParseIsFatal) {
    const ServiceSites broken[] = {
        {.domain = "quill(mere.com", .development_host = "dev.quillmere.com"},
        {.domain = "quillmere.com", .development_host = "dev quillmere.com"},
    };
    // Each entry breaks one field: a parenthesis in the domain, or a space in the development
    // host.
    for (const auto& sites : broken) {
        try {
            build_access_rules(sites);
            ADD_FAILURE() << "built rules for " << sites.domain << " " << sites.development_host;
        } catch (const velto::FatalError& error) {
            EXPECT_TRUE(std::string_view(error.what())
                            .starts_with("called `Result::unwrap()` on an `Err` value: invalid "
                                         "origin pattern \"https://"))
                << error.what();
            EXPECT_EQ(error.where().file, "src/main");
            EXPECT_EQ(error.where().line, 10u);
            EXPECT_EQ(error.where().column, 10u);
        }
    }
}

}  // namespace
}  // namespace quillmere
