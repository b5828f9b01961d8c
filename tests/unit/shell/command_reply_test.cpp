#include "shell/commands/command_reply.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

// A command's result may carry bytes that are not UTF-8 (a file name, a process's output);
// the answer must still reach the page.
TEST(CommandReply, AResultWithInvalidUtf8IsWrittenWithReplacements) {
    const CommandReply reply =
        CommandReply::ok(nlohmann::json(std::string("a\xff"
                                                    "b")));
    EXPECT_EQ(reply, CommandReply::ok_json_text("\"a\xef\xbf\xbd"
                                                "b\""));
}

}  // namespace
}  // namespace velto
