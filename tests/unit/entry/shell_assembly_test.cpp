/*
 * Checks the shell builder that the program assembles and the registration rules behind it.
 * assemble_shell_builder must register four named plugins in a fixed order, each with a set-up
 * step and a command handler. add_plugin replaces a plugin with the same name by moving the new
 * one to the end. finish_plugin refuses only the reserved names, and each new_shell_builder draws
 * a fresh key that its client script embeds.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "entry/program.hpp"
#include "shell/builder/plugin_builder.hpp"

namespace quillmere {
namespace {

// Collects names in registration order, so the tests compare order as well as membership.
std::vector<std::string> names_of(const velto::ShellBuilder& builder) {
    std::vector<std::string> names;
    for (const auto& plugin : builder.plugins) {
        names.push_back(plugin.name);
    }
    return names;
}

// Adds a page script only when one is given. The dereference needs finish_plugin to accept the
// name; the names used here, "shell" and "Shell", are ones the reservation test shows are
// accepted.
velto::PluginInstance plugin_named(std::string name, std::string script = {}) {
    auto builder = velto::new_plugin_builder(std::move(name));
    if (!script.empty()) {
        builder.page_script(std::move(script));
    }
    return *velto::finish_plugin(std::move(builder));
}

TEST(ShellAssembly, RegistersTheFourPluginsInOrderWithTheirSetUpSteps) {
    const velto::ShellBuilder builder = assemble_shell_builder();
    EXPECT_EQ(names_of(builder),
              (std::vector<std::string>{"updater", "shell", "opener", "notification"}));
    for (const auto& plugin : builder.plugins) {
        EXPECT_TRUE(plugin.setup) << plugin.name;
        EXPECT_TRUE(plugin.command_handler) << plugin.name;
    }
}

// Re-adding "shell" drops the earlier one and appends the new one, so the four names keep their
// count but the order changes; "Shell" differs in case and is added as a fifth plugin.
TEST(ShellAssembly, ARegistrationUnderATakenNameReplacesItAtTheEnd) {
    velto::ShellBuilder builder = assemble_shell_builder();
    builder = velto::add_plugin(std::move(builder), plugin_named("shell", "second"));
    EXPECT_EQ(names_of(builder),
              (std::vector<std::string>{"updater", "opener", "notification", "shell"}));
    EXPECT_EQ(builder.plugins.back().page_script, "second");
    builder = velto::add_plugin(std::move(builder), plugin_named("Shell"));
    EXPECT_EQ(builder.plugins.size(), 5u) << "names compare byte for byte";
}

// Only the exact names "core" and "velto" are refused; a case variant and a longer name starting
// with "velto" are accepted.
TEST(ShellAssembly, OnlyTheShellsOwnNamesAreReserved) {
    for (const std::string_view name : {"core", "velto"}) {
        EXPECT_FALSE(velto::finish_plugin(velto::new_plugin_builder(std::string(name)))) << name;
    }
    for (const std::string_view name :
         {"updater", "shell", "opener", "notification", "Core", "velto2"}) {
        EXPECT_TRUE(velto::finish_plugin(velto::new_plugin_builder(std::string(name)))) << name;
    }
}

// Twenty Z85 characters encode 16 bytes. Keys from two builders must differ, and each builder's
// client script must contain its own key.
TEST(ShellAssembly, TheBridgeKeyIsTwentyZ85CharactersDrawnAfresh) {
    constexpr std::string_view kZ85 =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
    const velto::ShellBuilder first = velto::new_shell_builder();
    const velto::ShellBuilder second = velto::new_shell_builder();
    const std::string_view key = first.key.text();
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(kZ85), std::string_view::npos) << key;
    EXPECT_NE(key, second.key.text());
    EXPECT_NE(first.ipc_client_script.find(key), std::string::npos);
}

}  // namespace
}  // namespace quillmere
