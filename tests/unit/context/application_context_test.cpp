/*
 * Tests build_application_context. With the built-in texts it must yield a specific configuration:
 * one main window on the production URL with everything else at defaults, a development server
 * plus a dist directory, the packaging settings, and a single updater plugin object. It must also
 * yield a package identity parsed from the version, the default window icon referenced without
 * copying, access rules, and front-end assets, and it must be identical on every build. With a bad
 * built-in text it throws FatalError, with an unwrap-style message and a fixed source location.
 * The fixture builds the context once and shares it across the suite.
 */
#include "context/build_application_context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "configuration_defaults.hpp"
#include "context/default_window_icon_pixels.hpp"
#include "quillmere/build_settings.hpp"
#include "support/fatal_error.hpp"

namespace {

using quillmere::ApplicationContext;
using quillmere::build_application_context;
using quillmere::BuiltInTexts;

// The context is built once in SetUpTestSuite and deleted in TearDownTestSuite, so the tests here
// only read it and must not change it.
class BuiltContext : public testing::Test {
  protected:
    static void SetUpTestSuite() { context_ = new ApplicationContext(build_application_context()); }
    static void TearDownTestSuite() { delete context_; }

    static const ApplicationContext& context() { return *context_; }
    static const quillmere::ApplicationConfiguration& configuration() {
        return context_->configuration;
    }

  private:
    // Null until the suite is set up; the accessors dereference it, so they are valid only inside
    // this suite's tests.
    static inline ApplicationContext* context_ = nullptr;
};

TEST_F(BuiltContext, NamesTheProduct) {
    EXPECT_EQ(configuration().product_name, "Quillmere");
    EXPECT_EQ(configuration().version, "3.1.54");
    EXPECT_EQ(configuration().identifier, "com.quillmere.org");
    EXPECT_EQ(configuration().schema, std::nullopt);
    EXPECT_EQ(configuration().main_binary_name, std::nullopt);
}

// Checks the one declared window before comparing it field by field.
TEST_F(BuiltContext, DeclaresOnlyTheMainWindowOnTheProductionAddress) {
    ASSERT_EQ(configuration().app.windows.size(), 1U);
    const auto& main = configuration().app.windows.front();
    const auto* external = std::get_if<quillmere::ExternalUrl>(&main.url);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->url.serialize(), quillmere::build::kProductionUrl);

    // Everything but the address, title and size is at its default.
    auto expected = quillmere::testing_support::table_defaults();
    // The url is copied from the actual window so the whole-record comparison ignores it; it was
    // already checked against kProductionUrl above.
    expected.url = main.url;
    expected.title = "Quillmere";
    expected.width = 1600;
    expected.height = 900;
    // Only title, width and height are expected to differ from the default table, at 1600×900
    // instead of 800×600.
    EXPECT_EQ(main, expected);
    EXPECT_EQ(main.label, "main");
    EXPECT_TRUE(main.create && main.resizable && main.decorations && main.visible && main.focus);
    EXPECT_FALSE(main.center);
    EXPECT_EQ(main.max_width, std::nullopt);
    EXPECT_EQ(main.data_directory, std::nullopt);
}

TEST_F(BuiltContext, LeavesSecurityTrayAndSwitchesAtTheirDefaults) {
    EXPECT_EQ(configuration().app.security, quillmere::testing_support::security_defaults());
    EXPECT_EQ(configuration().app.tray_icon, std::nullopt);
    EXPECT_FALSE(configuration().app.with_global_interface);
    EXPECT_FALSE(configuration().app.macos_private_interfaces);
    EXPECT_FALSE(configuration().app.identifier_as_window_class);
}

TEST_F(BuiltContext, ServesTheFrontEndFromADirectory) {
    const auto& build = configuration().build;
    ASSERT_TRUE(build.development_url.has_value());
    EXPECT_EQ(build.development_url->serialize(), quillmere::build::kDevelopmentUrl);
    // Port 3000 is read from the parsed development URL, not from the text.
    EXPECT_EQ(build.development_url->port, 3000);
    ASSERT_TRUE(build.frontend_dist.has_value());
    // frontend_dist is a variant, and here it must hold a directory path relative to the
    // configuration.
    const auto* directory = std::get_if<std::filesystem::path>(&*build.frontend_dist);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(*directory, "../dist");
}

TEST_F(BuiltContext, PackagesWithTheIconsAndPlatformDefaults) {
    const auto& packaging = configuration().packaging;
    const std::vector<std::filesystem::path> icons = {"icons/32x32.png", "icons/128x128.png",
                                                      "icons/128x128@2x.png", "icons/icon.icns",
                                                      "icons/icon.ico"};
    EXPECT_EQ(packaging.icons, icons);
    // Packaging targets are the variant meaning all targets, not an explicit list.
    EXPECT_TRUE(std::holds_alternative<quillmere::AllPackageTargets>(packaging.targets));
    EXPECT_EQ(packaging.macos.minimum_system_version, "10.13");
    EXPECT_EQ(packaging.ios.minimum_system_version, "14.0");
    EXPECT_EQ(packaging.rpm.release, "1");
    EXPECT_EQ(packaging.android.min_sdk_version, 24U);
}

// nlohmann::json keeps object keys sorted, so the expected order is alphabetical whatever order
// the settings are built in.
TEST_F(BuiltContext, GivesTheUpdaterItsObjectInKeyOrder) {
    const auto& plugins = configuration().plugins;
    ASSERT_EQ(plugins.size(), 1U);
    const auto updater = quillmere::plugin_settings_for(plugins, "updater");
    ASSERT_TRUE(updater.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, unused] : updater.items()) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"active", "dialog", "endpoints", "pubkey", "windows"}));

    const auto pubkey = std::string(quillmere::build::kUpdaterPublicKey);
    // Only the key's length is checked here; its text is taken from the build constant.
    EXPECT_EQ(pubkey.size(), 152U);
    // The production address is "https://<host>/", so the endpoint is its path replaced.
    const auto endpoint = std::string(quillmere::build::kProductionUrl) + "update-metadata.json";
    // dump() gives compact text with no spaces. The endpoints array holds the single derived
    // update URL.
    EXPECT_EQ(updater.dump(), R"({"active":true,"dialog":true,"endpoints":[")" + endpoint +
                                  R"("],"pubkey":")" + pubkey +
                                  R"(","windows":{"installMode":"passive"}})");
}

// A plugin with no settings gives null, not an empty object.
TEST_F(BuiltContext, GivesOtherPluginsNull) {
    EXPECT_TRUE(quillmere::plugin_settings_for(configuration().plugins, "notification").is_null());
}

TEST_F(BuiltContext, ParsesTheVersionIntoTheIdentity) {
    const auto& identity = context().package_identity;
    EXPECT_EQ(identity.name, "Quillmere");
    // "3.1.54" parses to major 3, minor 1, patch 54, with both trailing parts empty.
    EXPECT_EQ(identity.version, (velto::SemanticVersion{3, 1, 54, {}, {}}));
    EXPECT_EQ(identity.authors, "you");
    EXPECT_EQ(identity.description, "A Velto App");
    EXPECT_EQ(identity.program_name, "app");
}

// The icon's pixels are not copied: its data pointer must equal the embedded table's.
TEST_F(BuiltContext, ReferencesTheDefaultWindowIconInPlace) {
    ASSERT_TRUE(context().default_window_icon.has_value());
    const auto& icon = *context().default_window_icon;
    EXPECT_EQ(icon.width, 32U);
    EXPECT_EQ(icon.height, 32U);
    // 32 × 32 pixels × 4 RGBA bytes = 4096.
    ASSERT_EQ(icon.rgba.size(), 4096U);
    EXPECT_EQ(icon.rgba.data(), quillmere::kDefaultWindowIconPixels.data());
    // Alpha is the fourth byte of each row-major pixel. For example, (16, 16) reads byte (16 × 32
    // + 16) × 4 + 3 = 2115.
    const auto alpha = [&](std::size_t x, std::size_t y) {
        return icon.rgba[(y * 32 + x) * 4 + 3];
    };
    // A rounded square: transparent corners, opaque middle and edge centres.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    EXPECT_EQ(alpha(0, 16), 255);
}

TEST_F(BuiltContext, HasNoApplicationIconAndNoGlobalScripts) {
    EXPECT_EQ(context().application_icon, std::nullopt);
    EXPECT_EQ(context().plugin_global_scripts, std::nullopt);
}

TEST_F(BuiltContext, CarriesTheAccessRulesAndTheWebClient) {
    // Exactly 116 commands are allowed, and the index page must be present in the packed assets.
    EXPECT_EQ(context().access_rules.lock()->allowed_commands().size(), 116u);
    ASSERT_NE(context().assets, nullptr);
    EXPECT_TRUE(context().assets->lookup_asset("/index.html"));
}

// Building again must give equal configuration and identity, so nothing in the build depends on
// state from a previous build.
TEST_F(BuiltContext, IsTheSameEachTimeItIsBuilt) {
    const auto again = build_application_context();
    EXPECT_EQ(again.configuration, configuration());
    EXPECT_EQ(again.package_identity, context().package_identity);
}

// The host is lowercased and the port kept, while the path, query and fragment are all replaced by
// /update-metadata.json.
TEST(ContextEndpoint, ReplacesTheProductionPathQueryAndFragment) {
    const BuiltInTexts texts{"https://App.Example.test:8443/sub/page?x=1#top",
                             "https://dev.example.test:3000/", "1.0.0"};
    const auto context = build_application_context(texts);
    const auto updater = quillmere::plugin_settings_for(context.configuration.plugins, "updater");
    EXPECT_EQ(updater["endpoints"],
              nlohmann::json::array({"https://app.example.test:8443/update-metadata.json"}));
}

// One bad built-in text case: a display name, the three texts, and the diagnostic expected after
// the unwrap prefix.
struct BadText {
    const char* name;
    BuiltInTexts texts;
    const char* diagnostic;
};

// gtest uses this printer for the parameter, so failures show the case name instead of raw bytes.
void PrintTo(const BadText& c, std::ostream* os) {
    *os << c.name;
}

class FailedBuild : public testing::TestWithParam<BadText> {};

// Every case reports the same location, src/main at 10:10, whichever of the three texts failed.
TEST_P(FailedBuild, ThrowsTheUnwrapFailureAtTheBuiltInLocation) {
    try {
        build_application_context(GetParam().texts);
        // Reached only if no exception was thrown.
        FAIL() << "the build succeeded";
    } catch (const velto::FatalError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            std::string("called `Result::unwrap()` on an `Err` value: ") + GetParam().diagnostic);
        EXPECT_EQ(error.where().file, "src/main");
        EXPECT_EQ(error.where().line, 10U);
        EXPECT_EQ(error.where().column, 10U);
    }
}

constexpr std::string_view kProduction = quillmere::build::kProductionUrl;
constexpr std::string_view kDevelopment = quillmere::build::kDevelopmentUrl;

// Each case breaks one text. A production address with no scheme is a relative URL, port 99999 is
// above 65535, and "3.1" lacks the patch number.
INSTANTIATE_TEST_SUITE_P(
    Texts, FailedBuild,
    testing::Values(BadText{"production",
                            {"app.quillmere.com", kDevelopment, "3.1.54"},
                            "relative URL without a base"},
                    BadText{"development",
                            {kProduction, "https://dev.quillmere.com:99999/", "3.1.54"},
                            "invalid port number"},
                    BadText{"version",
                            {kProduction, kDevelopment, "3.1"},
                            "unexpected end of input after minor version number"}));

}  // namespace
