/*
 * Checks three things. First, page_scripts returns the page's injected scripts in a fixed order,
 * with each plugin script wrapped in its own immediately invoked function. Second, the rendered
 * client, metadata and init scripts embed their values as escaped string literals and leave no
 * "__TEMPLATE_" slot unfilled. Third, render_template fills slots in a single pass and throws
 * FatalError for a slot that has no value.
 */
#include "shell/scripts/page_scripts.hpp"

#include <gtest/gtest.h>

#include <array>

#include "shell/scripts/script_sources.hpp"
#include "shell/scripts/template_rendering.hpp"
#include "support/fatal_error.hpp"

namespace velto {
namespace {

// Substring test used by the assertions below; an empty part always matches.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

TEST(PageScripts, InjectionOrderAndPluginWrapping) {
    const std::string client = render_ipc_client_script("0123456789abcdefghij");
    const std::array<std::string, 2> plugins{"first();", "second();"};
    const auto scripts = page_scripts(client, "main", "main", plugins);
    // Five fixed scripts come first, then one entry per plugin, so two plugins give 5 + 2 = 7.
    ASSERT_EQ(scripts.size(), 7u);
    EXPECT_EQ(scripts[0], script_source::page_bridge);
    EXPECT_EQ(scripts[1], script_source::bootstrap);
    EXPECT_EQ(scripts[2], client);
    EXPECT_EQ(scripts[3], render_metadata_script("main", "main"));
    EXPECT_EQ(scripts[4], render_page_init_script());
    // Plugin bodies keep their given order, and each is placed unchanged between "(function () { "
    // and " })();".
    EXPECT_EQ(scripts[5], "(function () { first(); })();");
    EXPECT_EQ(scripts[6], "(function () { second(); })();");
}

TEST(PageScripts, RenderedScriptsHoldTheirValuesAndNoSlots) {
    // The quote inside the key comes out as \" in the script, so the value cannot close the
    // literal it sits in.
    const std::string client = render_ipc_client_script("a\"b");
    EXPECT_TRUE(contains(client, R"(const invokeKey = "a\"b")"));
    EXPECT_TRUE(contains(client, R"(const osName = "macos")"));
    EXPECT_TRUE(
        contains(client, R"(const fetchChannelDataCommand = "plugin:__VELTO_CHANNEL__|fetch")"));
    EXPECT_TRUE(contains(client, "function processIpcMessage(message)"));

    // Both the quote and the "</script>\n" text reach the script only in escaped form, as \" and
    // as the two characters \n.
    const std::string metadata = render_metadata_script("meeting-\"x\"", "</script>\n");
    EXPECT_TRUE(contains(metadata, R"(label: "meeting-\"x\"")"));
    EXPECT_TRUE(contains(metadata, R"(label: "</script>\n")"));

    // The init script inlines the freeze, router and event dispatch sources and sets a protocol
    // scheme constant.
    const std::string init = render_page_init_script();
    for (const std::string_view part :
         {script_source::freeze, script_source::ipc_router, script_source::event_dispatch}) {
        EXPECT_TRUE(contains(init, part));
    }
    EXPECT_TRUE(contains(init, R"(const protocolScheme = "http")"));
    // Freeze, router, core, dispatch: in that order inside one function.
    EXPECT_LT(init.find("__VELTO_PATTERN__"), init.find("'ipc'"));
    EXPECT_LT(init.find("'ipc'"), init.find("'invoke'"));
    EXPECT_LT(init.find("'invoke'"), init.find("__internal_unstable_listeners_function_id__"));

    // Covers every rendered or fixed script the page can receive, so any leftover slot marker in
    // any of them fails here.
    for (const std::string& script :
         {client, metadata, init, render_drag_region_script(), std::string(path_plugin_script()),
          std::string(event_plugin_script()), std::string(print_script())}) {
        EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script;
    }
}

TEST(RenderTemplate, FillsInOnePassAndRefusesUnknownSlots) {
    // The value for a is itself a slot marker for b.
    const std::array values{TemplateValue{"a", "__TEMPLATE_b__"}, TemplateValue{"b", "2"}};
    // The marker inserted for a stays as text and is not expanded again, while the template's own
    // b slot becomes 2. This shows substitution is one pass over the template, not repeated over
    // its output.
    EXPECT_EQ(render_template("x __TEMPLATE_a__ __TEMPLATE_b__", values), "x __TEMPLATE_b__ 2");
    // A slot with no matching TemplateValue is an error, not an empty substitution.
    EXPECT_THROW(render_template("__TEMPLATE_c__", values), FatalError);
}

}  // namespace
}  // namespace velto
