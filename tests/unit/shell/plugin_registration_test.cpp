/*
 * Tests how plug-ins are finished and added to a shell builder. finish_plugin refuses the two
 * reserved names by exact, case-sensitive match and accepts every other listed name, including the
 * empty one. add_plugin keeps registration order; a name already taken has its earlier entry
 * removed and the new one appended at the end. A new builder starts with no plug-ins, the default
 * menu on, no menu, and its own 20-character key from the Z85 alphabet.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/builder/plugin_builder.hpp"
#include "shell/builder/shell_builder.hpp"

namespace velto {
namespace {

using ::testing::ElementsAre;

// Sets a page script only when one is given. It dereferences the finished result, so it must only
// be called with an unreserved name.
PluginInstance plugin(std::string name, std::string script = {}) {
    auto builder = new_plugin_builder(std::move(name));
    if (!script.empty()) {
        builder.page_script(std::move(script));
    }
    return *finish_plugin(std::move(builder));
}

std::vector<std::string> names(const ShellBuilder& builder) {
    std::vector<std::string> list;
    for (const auto& entry : builder.plugins) {
        list.push_back(entry.name);
    }
    return list;
}

TEST(FinishPlugin, RefusesOnlyTheReservedNamesExactly) {
    for (const auto* reserved : {"core", "velto"}) {
        const auto finished = finish_plugin(new_plugin_builder(reserved));
        ASSERT_FALSE(finished) << reserved;
        EXPECT_THAT(finished.error().message, ::testing::HasSubstr(reserved));
    }
    for (const auto* accepted :
         {"updater", "shell", "opener", "notification", "Core", "velto2", ""}) {
        EXPECT_TRUE(finish_plugin(new_plugin_builder(accepted))) << accepted;
    }
}

TEST(AddPlugin, KeepsRegistrationOrderAndMovesARegistrationOfATakenNameToTheEnd) {
    auto builder = new_shell_builder();
    for (const auto* name : {"updater", "shell", "opener", "notification"}) {
        builder = add_plugin(std::move(builder), plugin(name));
    }
    EXPECT_THAT(names(builder), ElementsAre("updater", "shell", "opener", "notification"));

    // Re-adding "shell" shows the later registration wins: it moves to the end, and its script
    // "second" is the one kept.
    builder = add_plugin(std::move(builder), plugin("shell", "second"));
    EXPECT_THAT(names(builder), ElementsAre("updater", "opener", "notification", "shell"));
    EXPECT_EQ(builder.plugins.back().page_script, "second");
}

TEST(NewShellBuilder, DrawsATwentyCharacterZ85KeyPerBuilder) {
    constexpr std::string_view alphabet =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    const auto first = new_shell_builder();
    const auto second = new_shell_builder();
    EXPECT_EQ(first.key.text().size(), 20u);
    EXPECT_EQ(first.key.text().find_first_not_of(alphabet), std::string_view::npos);
    EXPECT_NE(first.key.text(), second.key.text());
    EXPECT_TRUE(first.plugins.empty());
    EXPECT_TRUE(first.default_menu);
    EXPECT_FALSE(first.menu);
}

}  // namespace
}  // namespace velto
