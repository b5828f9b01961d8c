/*
 * Checks check_launch_target and first_control_character. A target holding any byte below 0x20 or
 * DEL is refused with a message naming the field, the code point and its zero-based byte offset.
 * Printable ASCII, shell metacharacters, multi-byte UTF-8 and the empty string pass.
 */
#include "plugins/launch_target.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/control_characters.hpp"

namespace velto {
namespace {

using namespace std::string_literals;

TEST(LaunchTarget, EveryC0CharacterAndDelAreRefusedWithTheirPlace) {
    for (int byte = 0; byte < 0x20; ++byte) {
        const auto target = "https://a.example/x"s + static_cast<char>(byte) + "tail";
        EXPECT_FALSE(check_launch_target("url", target)) << byte;
    }
    EXPECT_EQ(check_launch_target("url", "https://links.example.org/x\0tail"s).error(),
              "Refused url: it holds the control character U+0000 at byte 27, and no target "
              "may hold one");
    EXPECT_EQ(check_launch_target("paths[1]", "/tmp/a\nfile:///etc/passwd").error(),
              "Refused paths[1]: it holds the control character U+000A at byte 6, and no "
              "target may hold one");
    EXPECT_EQ(check_launch_target("path", "tel:1\x7f").error(),
              "Refused path: it holds the control character U+007F at byte 5, and no target "
              "may hold one");
}

TEST(LaunchTarget, PrintableAndNonAsciiTextPasses) {
    EXPECT_TRUE(check_launch_target("url", "https://example.test/a b?q=\"x\"&y='$(id)'`id`;#f"));
    EXPECT_TRUE(check_launch_target("url",
                                    "https://b\xc3\xbc"
                                    "cher.example/\xe2\x80\xa8"));
    EXPECT_TRUE(check_launch_target("path", ""));
    // Raw bytes 0x80 and 0x9F are not reported, while the tab in "ab\tc" is found at offset 2.
    EXPECT_FALSE(first_control_character("\x80\x9f~"));
    EXPECT_EQ(first_control_character("ab\tc"), 2u);
}

}  // namespace
}  // namespace velto
