/*
 * Tests read_window_settings, which turns a JSON value into WindowSettings or returns a refusal
 * text. An empty object gives the default table. Each field has a camelCase key, and many also
 * accept a kebab-case alias, one of them a snake_case alias too. A field given under two of its
 * names is a duplicate, and unknown keys are refused before any value is checked. Null means
 * absent for optional fields. Theme and title bar style read text case-insensitively, the url is
 * classed by scheme, and compound values are parsed. Each refusal names the key as written and the
 * reason, with nested causes chained.
 */
#include "context/read_window_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "configuration_defaults.hpp"

namespace {

using nlohmann::json;
using quillmere::read_window_settings;
using quillmere::WindowSettings;
using quillmere::testing_support::table_defaults;

// Expects success and prints the refusal otherwise. On failure it returns a default WindowSettings
// so the calling test can go on comparing.
WindowSettings read(const json& object) {
    auto settings = read_window_settings(object);
    EXPECT_TRUE(settings.has_value()) << object.dump() << ": " << settings.error();
    return settings.value_or(WindowSettings{});
}

// Expects a refusal and returns its text, or an empty string if reading wrongly succeeded, so an
// equality check against the message still fails.
std::string refusal(const json& object) {
    const auto settings = read_window_settings(object);
    EXPECT_FALSE(settings.has_value()) << object.dump();
    return settings.has_value() ? std::string() : settings.error();
}

TEST(WindowSettingsDefaults, AnEmptyObjectGivesTheTableDefaults) {
    EXPECT_EQ(read(json::object()), table_defaults());
}

// focus and visible are given as true, which equals their defaults, so only label, url and title
// move away from the table.
TEST(WindowSettingsDefaults, TheMeetingWindowRequestKeepsTheRestAtDefaults) {
    const auto settings = read({{"label", "meeting-abcdefghijklmnopqrstuvwxy"},
                                {"url", "https://app.quillmere.com/meetingroom/abc"},
                                {"title", "Meeting"},
                                {"focus", true},
                                {"visible", true}});
    auto expected = table_defaults();
    expected.label = "meeting-abcdefghijklmnopqrstuvwxy";
    // The expected url comes from read_window_url itself, and the next check pins down that it is
    // an ExternalUrl.
    expected.url = quillmere::read_window_url("https://app.quillmere.com/meetingroom/abc");
    expected.title = "Meeting";
    EXPECT_EQ(settings, expected);
    EXPECT_TRUE(std::holds_alternative<quillmere::ExternalUrl>(settings.url));
}

TEST(WindowSettingsNames, AnAliasReadsLikeItsKey) {
    EXPECT_FALSE(read({{"drag-drop-enabled", false}}).drag_drop_enabled);
    // Dimensions are stored as doubles, so the integer 1024 reads as 1024.0.
    EXPECT_EQ(read({{"max-width", 1024}}).max_width, 1024.0);
    EXPECT_TRUE(read({{"disable_input_accessory_view", true}}).disable_input_accessory_view);
    EXPECT_EQ(read({{"title-bar-style", "overlay"}}).title_bar_style,
              quillmere::TitleBarStyle::overlay);
}

// Every field with more than one name; naming a field twice is refused whatever the values.
const std::vector<std::pair<const char*, const char*>> kAliases = {
    {"userAgent", "user-agent"},
    {"dragDropEnabled", "drag-drop-enabled"},
    {"minWidth", "min-width"},
    {"minHeight", "min-height"},
    {"maxWidth", "max-width"},
    {"maxHeight", "max-height"},
    {"preventOverflow", "prevent-overflow"},
    {"alwaysOnBottom", "always-on-bottom"},
    {"alwaysOnTop", "always-on-top"},
    {"visibleOnAllWorkspaces", "visible-on-all-workspaces"},
    {"contentProtected", "content-protected"},
    {"skipTaskbar", "skip-taskbar"},
    {"titleBarStyle", "title-bar-style"},
    {"trafficLightPosition", "traffic-light-position"},
    {"hiddenTitle", "hidden-title"},
    {"acceptFirstMouse", "accept-first-mouse"},
    {"tabbingIdentifier", "tabbing-identifier"},
    {"additionalBrowserArgs", "additional-browser-args"},
    {"windowEffects", "window-effects"},
    {"proxyUrl", "proxy-url"},
    {"zoomHotkeysEnabled", "zoom-hotkeys-enabled"},
    {"browserExtensionsEnabled", "browser-extensions-enabled"},
    {"useHttpsScheme", "use-https-scheme"},
    {"backgroundColor", "background-color"},
    {"backgroundThrottling", "background-throttling"},
    {"javascriptDisabled", "javascript-disabled"},
    {"allowLinkPreview", "allow-link-preview"},
    {"disableInputAccessoryView", "disable-input-accessory-view"},
    {"disableInputAccessoryView", "disable_input_accessory_view"},
    {"dataDirectory", "data-directory"},
    {"dataStoreIdentifier", "data-store-identifier"},
    {"scrollBarStyle", "scroll-bar-style"},
};

// Whatever name the pair used, the message names the field by its camelCase key.
TEST(WindowSettingsNames, AFieldUnderTwoOfItsNamesIsADuplicate) {
    for (const auto& [key, alias] : kAliases) {
        EXPECT_EQ(refusal({{key, nullptr}, {alias, nullptr}}),
                  std::string("duplicate field `") + key + "`")
            << alias;
    }
    // Two aliases of the same field, with no camelCase key among them, still report the camelCase
    // name.
    EXPECT_EQ(
        refusal({{"disable-input-accessory-view", true}, {"disable_input_accessory_view", true}}),
        "duplicate field `disableInputAccessoryView`");
}

TEST(WindowSettingsNames, AnUnknownKeyIsRefused) {
    // Keys match byte for byte: no case folding, no other spellings.
    for (const char* key : {"dragDropEnable", "Width", "drag_drop_enabled", "icon", ""}) {
        // The empty key is refused like any other unknown name.
        EXPECT_EQ(refusal({{key, true}}), std::string("unknown field `") + key + "`");
    }
}

TEST(WindowSettingsNames, NamingIsCheckedBeforeValues) {
    // The JSON object iterates its keys sorted, so "width" with its wrong-typed value comes before
    // "zzz". The unknown key is still what gets reported, showing that all names are checked in a
    // pass before any value.
    EXPECT_EQ(refusal({{"width", "wide"}, {"zzz", 1}}), "unknown field `zzz`");
}

// Each of these fields is optional, so null leaves it at its default.
TEST(WindowSettingsForms, NullIsAbsentForOptionalFields) {
    const auto settings = read({{"x", nullptr},
                                {"userAgent", nullptr},
                                {"theme", nullptr},
                                {"backgroundColor", nullptr},
                                {"dataStoreIdentifier", nullptr}});
    EXPECT_EQ(settings, table_defaults());
}

struct ThemeCase {
    const char* text;
    quillmere::Theme theme;
};

// Only "dark", in any letter case, gives the dark theme. Any other text, including an empty or
// unknown one, falls back to light instead of being refused.
TEST(WindowSettingsForms, DarkInAnyCaseIsTheDarkTheme) {
    using quillmere::Theme;
    for (const auto& [text, theme] : {ThemeCase{"dark", Theme::dark},
                                      {"DARK", Theme::dark},
                                      {"Dark", Theme::dark},
                                      {"light", Theme::light},
                                      {"solarized", Theme::light},
                                      {"", Theme::light}}) {
        EXPECT_EQ(read({{"theme", text}}).theme, theme) << text;
    }
}

struct StyleCase {
    const char* text;
    quillmere::TitleBarStyle style;
};

// Overlay and transparent match in any case. Any other text, such as "hidden", gives visible.
TEST(WindowSettingsForms, TitleBarStyleIgnoresLetterCase) {
    using quillmere::TitleBarStyle;
    for (const auto& [text, style] : {StyleCase{"Overlay", TitleBarStyle::overlay},
                                      {"OVERLAY", TitleBarStyle::overlay},
                                      {"transparent", TitleBarStyle::transparent},
                                      {"Transparent", TitleBarStyle::transparent},
                                      {"visible", TitleBarStyle::visible},
                                      {"hidden", TitleBarStyle::visible}}) {
        EXPECT_EQ(read({{"titleBarStyle", text}}).title_bar_style, style) << text;
    }
}

// An http URL is external and a velto URL is the app's own protocol, kept in serialized form. Text
// with no scheme is an app path exactly as written, with any leading slash kept.
TEST(WindowSettingsForms, UrlIsClassedByScheme) {
    using quillmere::AppPath;
    EXPECT_TRUE(std::holds_alternative<quillmere::ExternalUrl>(
        read({{"url", "http://localhost:8080/"}}).url));
    const auto own = read({{"url", "velto://localhost/meeting.html"}}).url;
    ASSERT_TRUE(std::holds_alternative<quillmere::CustomProtocolUrl>(own));
    EXPECT_EQ(std::get<quillmere::CustomProtocolUrl>(own).url.serialize(),
              "velto://localhost/meeting.html");
    EXPECT_EQ(read({{"url", "meeting.html"}}).url, quillmere::WindowUrl(AppPath{"meeting.html"}));
    EXPECT_EQ(read({{"url", "/meetingroom/x"}}).url,
              quillmere::WindowUrl(AppPath{"/meetingroom/x"}));
}

// Reads one value of every compound kind in a single object.
TEST(WindowSettingsForms, ReadsCompoundValues) {
    const auto settings = read({
        {"width", 1024},
        {"x", -12.5},
        {"backgroundColor", "#0f8"},
        {"trafficLightPosition", {{"x", 10}, {"y", 20.5}}},
        {"preventOverflow", {{"width", 8}, {"height", 4}}},
        {"windowEffects",
         {{"effects", {"sidebar", "hudWindow"}},
          {"state", "active"},
          {"radius", 6},
          {"color", {{"red", 1}, {"green", 2}, {"blue", 3}, {"alpha", 4}}}}},
        {"backgroundThrottling", "suspend"},
        {"scrollBarStyle", "fluentOverlay"},
        {"proxyUrl", "http://proxy.test:3128"},
        {"dataDirectory", "meetings"},
        {"dataStoreIdentifier",
         json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255})},
    });
    EXPECT_EQ(settings.width, 1024.0);
    EXPECT_EQ(settings.x, -12.5);
    // A three-digit colour doubles each digit, so "#0f8" becomes 00, ff, 88, with alpha filled in
    // as ff.
    EXPECT_EQ(settings.background_color, (quillmere::Color{0x00, 0xff, 0x88, 0xff}));
    EXPECT_EQ(settings.traffic_light_position, (quillmere::LogicalPosition{10, 20.5}));
    EXPECT_EQ(settings.prevent_overflow,
              quillmere::PreventOverflow(quillmere::PreventOverflowMargin{8, 4}));
    ASSERT_TRUE(settings.window_effects.has_value());
    EXPECT_EQ(settings.window_effects->effects,
              (std::vector{quillmere::WindowEffect::sidebar, quillmere::WindowEffect::hud_window}));
    EXPECT_EQ(settings.window_effects->state, quillmere::WindowEffectState::active);
    EXPECT_EQ(settings.window_effects->radius, 6.0);
    EXPECT_EQ(settings.window_effects->color, (quillmere::Color{1, 2, 3, 4}));
    EXPECT_EQ(settings.background_throttling, quillmere::BackgroundThrottling::suspend);
    EXPECT_EQ(settings.scroll_bar_style, quillmere::ScrollBarStyle::fluent_overlay);
    ASSERT_TRUE(settings.proxy_url.has_value());
    // The proxy URL is normalised on parsing, gaining a trailing slash.
    EXPECT_EQ(settings.proxy_url->serialize(), "http://proxy.test:3128/");
    EXPECT_EQ(settings.data_directory, std::filesystem::path("meetings"));
    ASSERT_TRUE(settings.data_store_identifier.has_value());
    // The identifier needs exactly 16 values, each from 0 to 255; 255 is the top of the range.
    EXPECT_EQ(settings.data_store_identifier->back(), 255);
}

// Hex digits are case-insensitive. Six digits get alpha 0xff, and eight digits give alpha
// explicitly.
TEST(WindowSettingsForms, ColoursTakeThreeSixOrEightDigits) {
    EXPECT_EQ(read({{"backgroundColor", "#FfF"}}).background_color,
              (quillmere::Color{255, 255, 255, 255}));
    EXPECT_EQ(read({{"backgroundColor", "#102030"}}).background_color,
              (quillmere::Color{0x10, 0x20, 0x30, 0xff}));
    EXPECT_EQ(read({{"backgroundColor", "#10203040"}}).background_color,
              (quillmere::Color{0x10, 0x20, 0x30, 0x40}));
    // preventOverflow also takes a plain boolean instead of a margin object.
    EXPECT_EQ(read({{"preventOverflow", true}}).prevent_overflow, quillmere::PreventOverflow(true));
}

// One refused input and the exact message expected for it.
struct WrongForm {
    json object;
    const char* message;
};

// Prints the case as its JSON text in gtest output.
void PrintTo(const WrongForm& c, std::ostream* os) {
    *os << c.object.dump();
}

class WrongFormRefused : public testing::TestWithParam<WrongForm> {};

TEST_P(WrongFormRefused, NamesTheKeyAndTheReason) {
    EXPECT_EQ(refusal(GetParam().object), GetParam().message);
}

// The cases follow several rules. A non-object input is refused as a whole. A type mismatch names
// the key as written, so an alias such as title-bar-style stays in the message. Nested errors
// chain "invalid value for" per level. Colours need #rgb, #rrggbb or #rrggbbaa hex, and channels
// need 0 to 255. Variant names for effects, throttling and scroll bar style must match exactly in
// case, unlike theme. dataStoreIdentifier needs exactly 16 items, and a bad item is reported by
// its index.
INSTANTIATE_TEST_SUITE_P(
    Values, WrongFormRefused,
    testing::Values(
        WrongForm{json::array(), "invalid type: expected a window settings object, found array"},
        WrongForm{nullptr, "invalid type: expected a window settings object, found null"},
        WrongForm{{{"width", "800"}}, "invalid value for `width`: expected a number, found string"},
        WrongForm{{{"create", 1}}, "invalid value for `create`: expected a boolean, found number"},
        WrongForm{{{"label", nullptr}}, "invalid value for `label`: expected a text, found null"},
        WrongForm{{{"title-bar-style", nullptr}},
                  "invalid value for `title-bar-style`: expected a text, found null"},
        WrongForm{{{"theme", 1}}, "invalid value for `theme`: expected a text, found number"},
        WrongForm{{{"url", json::object()}},
                  "invalid value for `url`: expected a text, found object"},
        WrongForm{{{"backgroundColor", "#12"}},
                  "invalid value for `backgroundColor`: invalid colour `#12`, expected #rgb, "
                  "#rrggbb or #rrggbbaa"},
        WrongForm{{{"backgroundColor", "#ggg"}},
                  "invalid value for `backgroundColor`: invalid colour `#ggg`, expected #rgb, "
                  "#rrggbb or #rrggbbaa"},
        WrongForm{{{"backgroundColor", {{"red", 1}, {"green", 2}, {"blue", 3}}}},
                  "invalid value for `backgroundColor`: missing field `alpha`"},
        WrongForm{{{"backgroundColor", {{"red", 256}, {"green", 2}, {"blue", 3}, {"alpha", 4}}}},
                  "invalid value for `backgroundColor`: invalid value for `red`: expected an "
                  "integer from 0 to 255, found number"},
        WrongForm{{{"trafficLightPosition", {{"x", 1}}}},
                  "invalid value for `trafficLightPosition`: missing field `y`"},
        WrongForm{{{"trafficLightPosition", {{"x", 1}, {"y", 2}, {"z", 3}}}},
                  "invalid value for `trafficLightPosition`: unknown field `z`"},
        WrongForm{{{"preventOverflow", "yes"}},
                  "invalid value for `preventOverflow`: expected a boolean or a margin object, "
                  "found string"},
        WrongForm{{{"windowEffects", {{"effects", {"glass"}}}}},
                  "invalid value for `windowEffects`: invalid value for `effects`: unknown "
                  "variant `glass`, expected one of `appearanceBased`, `light`, `dark`, "
                  "`mediumLight`, `ultraDark`, `titlebar`, `selection`, `menu`, `popover`, "
                  "`sidebar`, `headerView`, `sheet`, `windowBackground`, `hudWindow`, "
                  "`fullScreenUI`, `tooltip`, `contentBackground`, `underWindowBackground`, "
                  "`underPageBackground`"},
        WrongForm{{{"windowEffects", {{"state", "active"}}}},
                  "invalid value for `windowEffects`: missing field `effects`"},
        WrongForm{{{"backgroundThrottling", "Suspend"}},
                  "invalid value for `backgroundThrottling`: unknown variant `Suspend`, expected "
                  "one of `disabled`, `suspend`, `throttle`"},
        WrongForm{{{"scrollBarStyle", "fluent-overlay"}},
                  "invalid value for `scrollBarStyle`: unknown variant `fluent-overlay`, "
                  "expected one of `default`, `fluentOverlay`"},
        WrongForm{{{"proxyUrl", "proxy.test"}},
                  "invalid value for `proxyUrl`: relative URL without a base"},
        WrongForm{{{"dataStoreIdentifier", {1, 2, 3}}},
                  "invalid value for `dataStoreIdentifier`: expected a list of exactly 16 byte "
                  "values, found array"},
        WrongForm{{{"data-store-identifier",
                    json::array({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, -1})}},
                  "invalid value for `data-store-identifier`: item 15: expected an integer "
                  "from 0 to 255, found number"}));

}  // namespace
