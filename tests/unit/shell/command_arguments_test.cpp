/*
 * Tests pulling a named key out of an invocation's body and converting it with a supplied
 * function. required_argument fails when the key is missing. optional_argument gives nothing for
 * an absent or null value but still fails on a wrong type. Every error repeats the key and the
 * command name, as the page sees it.
 */
#include "shell/commands/command_arguments.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

// The command is fixed to open_url because every expected message names it.
Invocation invocation_with(CommandBody body) {
    Invocation invocation;
    invocation.command = "open_url";
    invocation.body = std::move(body);
    return invocation;
}

// An array body is treated like an object without the key, while a bytes body has its own message.
// An empty key is refused even when the body has a value.
TEST(CommandArguments, RequiredArgumentsFailWithTheTextThePageSees) {
    using nlohmann::json;
    const struct {
        CommandBody body;
        const char* key;
        const char* error;
    } cases[] = {
        {json::object(), "url",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {json::array({1}), "url",
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
        {std::vector<std::uint8_t>{1, 2}, "url",
         "invalid args `url` for command `open_url`: command open_url expected a value for key "
         "url but the IPC call used a bytes payload"},
        {json{{"url", 3}}, "url",
         "invalid args `url` for command `open_url`: invalid type: number, expected a string"},
        {json{{"url", "x"}}, "",
         "invalid args `` for command `open_url`: command open_url has an argument with no name "
         "with a non-optional value"},
    };
    for (const auto& c : cases) {
        const auto value = required_argument(invocation_with(c.body), c.key, json_to_string);
        ASSERT_FALSE(value) << c.error;
        EXPECT_EQ(value.error(), c.error);
    }
    const auto url =
        required_argument(invocation_with(json{{"url", "https://a.test/"}}), "url", json_to_string);
    EXPECT_EQ(url, "https://a.test/");
}

// An absent key and a null value both give no value. A number, or a bytes body even when empty, is
// an error.
TEST(CommandArguments, OptionalArgumentsAreNoneWhenAbsentOrNullButStillChecked) {
    using nlohmann::json;
    EXPECT_EQ(optional_argument(invocation_with(json::object()), "with", json_to_string),
              std::nullopt);
    EXPECT_EQ(optional_argument(invocation_with(json{{"with", nullptr}}), "with", json_to_string),
              std::nullopt);
    EXPECT_FALSE(optional_argument(invocation_with(json{{"with", 1}}), "with", json_to_string));
    EXPECT_FALSE(
        optional_argument(invocation_with(std::vector<std::uint8_t>{}), "with", json_to_string));
}

}  // namespace
}  // namespace velto
