/*
 * Converts single JSON values into the typed forms that window settings use; each reader checks
 * the JSON type first and returns either the value or an error message. Most type errors share the
 * shape "expected <form>, found <JSON type>", built by expected_form. Object-shaped values, such
 * as positions, margins, colour objects and effect settings, first refuse unknown keys with
 * check_object_keys and then read each member with read_member, which reports missing required
 * members and puts the member's name in front of its errors. Named choices go through read_name
 * with exact matching, except theme and title bar style, which lower-case the text and fall back
 * instead of failing.
 */
#include "context/window_setting_forms.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace quillmere::window_forms {
namespace {

using nlohmann::json;

// Example: read_bool on 1 gives "expected a boolean, found number".
std::unexpected<std::string> expected_form(std::string_view form, const json& value) {
    return std::unexpected("expected " + std::string(form) + ", found " + value.type_name());
}

// Only A to Z are changed; every other byte, including those of non-ASCII UTF-8 text, is kept, so
// matching ignores case for ASCII letters only.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    });
    return out;
}

// Exact, case-sensitive lookup in a name table. On a miss the error lists every name in table
// order, e.g. "fluent" as a scroll bar style gives unknown variant `fluent`, expected one of
// `default`, `fluentOverlay`.
template <typename Enum, std::size_t N>
Reading<Enum> read_name(const json& value,
                        const std::array<std::pair<std::string_view, Enum>, N>& names) {
    if (!value.is_string()) {
        return expected_form("a text", value);
    }
    const auto& text = value.get_ref<const std::string&>();
    const auto found = std::ranges::find(names, text, &std::pair<std::string_view, Enum>::first);
    if (found == names.end()) {
        std::string choices;
        for (const auto& [name, unused] : names) {
            choices += (choices.empty() ? "`" : ", `") + std::string(name) + '`';
        }
        return std::unexpected("unknown variant `" + text + "`, expected one of " + choices);
    }
    return found->second;
}

// Refuses keys outside the known ones, so a misspelt member does not pass unnoticed.
Reading<void> check_object_keys(const json& value, std::initializer_list<std::string_view> keys) {
    if (!value.is_object()) {
        return expected_form("an object", value);
    }
    // Only unexpected keys are refused here; whether the required ones are present is left to
    // read_member.
    for (const auto& [key, unused] : value.items()) {
        if (std::ranges::find(keys, key) == keys.end()) {
            return std::unexpected("unknown field `" + key + "`");
        }
    }
    return {};
}

// A member read with Reader; absent members and nulls are left to the caller's default.
template <auto Reader, typename T>
Reading<void> read_member(const json& object, std::string_view key, T& target, bool required) {
    // An absent required member gives "missing field", e.g. {"x": 1} as a position gives missing
    // field `y`. A null required member goes on to Reader, which refuses it with its own form
    // error. The target is assigned only once Reader succeeds.
    const auto found = object.find(key);
    if (found == object.end() || (!required && found->is_null())) {
        if (required) {
            return std::unexpected("missing field `" + std::string(key) + "`");
        }
        return {};
    }
    auto read = Reader(*found);
    if (!read) {
        return std::unexpected("invalid value for `" + std::string(key) + "`: " + read.error());
    }
    target = std::move(*read);
    return {};
}

// Only JSON integers count, so 7.0 is refused although it is whole; 0 and 255 are both accepted.
Reading<std::uint8_t> read_byte(const json& value) {
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
        value.get<std::int64_t>() > 255) {
        return expected_form("an integer from 0 to 255", value);
    }
    return static_cast<std::uint8_t>(value.get<std::int64_t>());
}

// Returns the digit's value from 0 to 15, or -1. Setting bit 0x20 turns A to F into a to f, and no
// other character lands in that range, so one test covers both cases.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Accepts #rgb, #rrggbb and #rrggbbaa with hex digits in either case; alpha is 255 unless eight
// digits give it.
Reading<Color> read_hex_color(std::string_view text) {
    const auto refused = [&] {
        return std::unexpected("invalid colour `" + std::string(text) +
                               "`, expected #rgb, #rrggbb or #rrggbbaa");
    };
    if (!text.starts_with('#')) {
        return refused();
    }
    const auto digits = text.substr(1);
    if ((digits.size() != 3 && digits.size() != 6 && digits.size() != 8) ||
        !std::ranges::all_of(digits, [](char c) { return hex_digit(c) >= 0; })) {
        return refused();
    }
    // A short-form digit is doubled by multiplying it by 17: "#f80" gives 255, 136, 0 with alpha
    // 255, while "#ff880080" gives 255, 136, 0, 128.
    const auto channel = [&](std::size_t index) {
        if (digits.size() == 3) {
            return static_cast<std::uint8_t>(hex_digit(digits[index]) * 17);
        }
        return static_cast<std::uint8_t>(hex_digit(digits[2 * index]) * 16 +
                                         hex_digit(digits[2 * index + 1]));
    };
    return Color{channel(0), channel(1), channel(2),
                 digits.size() == 8 ? channel(3) : std::uint8_t{255}};
}

// All four channels are required integers from 0 to 255. They are read red, green, blue, then
// alpha, and the first failure is reported: {"red": 1, "green": 2, "blue": 3} gives missing field
// `alpha`.
Reading<Color> read_color_object(const json& value) {
    if (auto keys = check_object_keys(value, {"red", "green", "blue", "alpha"}); !keys) {
        return std::unexpected(keys.error());
    }
    Color color;
    for (const auto& [key, channel] : {std::pair{"red", &color.red},
                                       {"green", &color.green},
                                       {"blue", &color.blue},
                                       {"alpha", &color.alpha}}) {
        if (auto read = read_member<read_byte>(value, key, *channel, true); !read) {
            return std::unexpected(read.error());
        }
    }
    return color;
}

// Matched exactly against the page's text, so these camelCase spellings are the only ones
// accepted; the error message lists them in this order.
constexpr std::array<std::pair<std::string_view, WindowEffect>, 19> kWindowEffectNames = {{
    {"appearanceBased", WindowEffect::appearance_based},
    {"light", WindowEffect::light},
    {"dark", WindowEffect::dark},
    {"mediumLight", WindowEffect::medium_light},
    {"ultraDark", WindowEffect::ultra_dark},
    {"titlebar", WindowEffect::titlebar},
    {"selection", WindowEffect::selection},
    {"menu", WindowEffect::menu},
    {"popover", WindowEffect::popover},
    {"sidebar", WindowEffect::sidebar},
    {"headerView", WindowEffect::header_view},
    {"sheet", WindowEffect::sheet},
    {"windowBackground", WindowEffect::window_background},
    {"hudWindow", WindowEffect::hud_window},
    {"fullScreenUI", WindowEffect::full_screen_ui},
    {"tooltip", WindowEffect::tooltip},
    {"contentBackground", WindowEffect::content_background},
    {"underWindowBackground", WindowEffect::under_window_background},
    {"underPageBackground", WindowEffect::under_page_background},
}};

constexpr std::array<std::pair<std::string_view, WindowEffectState>, 3> kWindowEffectStateNames = {{
    {"followsWindowActiveState", WindowEffectState::follows_window_active_state},
    {"active", WindowEffectState::active},
    {"inactive", WindowEffectState::inactive},
}};

// Matched case-sensitively as well, so "Suspend" is refused.
constexpr std::array<std::pair<std::string_view, BackgroundThrottling>, 3>
    kBackgroundThrottlingNames = {{
        {"disabled", BackgroundThrottling::disabled},
        {"suspend", BackgroundThrottling::suspend},
        {"throttle", BackgroundThrottling::throttle},
    }};

constexpr std::array<std::pair<std::string_view, ScrollBarStyle>, 2> kScrollBarStyleNames = {{
    {"default", ScrollBarStyle::default_style},
    {"fluentOverlay", ScrollBarStyle::fluent_overlay},
}};

Reading<WindowEffect> read_window_effect(const json& value) {
    return read_name(value, kWindowEffectNames);
}

Reading<WindowEffectState> read_window_effect_state(const json& value) {
    return read_name(value, kWindowEffectStateNames);
}

// Keeps the items' order and any repeats, and an empty list gives no effects. A bad item's error
// does not say which item it was.
Reading<std::vector<WindowEffect>> read_window_effect_list(const json& value) {
    if (!value.is_array()) {
        return expected_form("a list of effect names", value);
    }
    std::vector<WindowEffect> effects;
    for (const auto& item : value) {
        auto effect = read_window_effect(item);
        if (!effect) {
            return std::unexpected(effect.error());
        }
        effects.push_back(*effect);
    }
    return effects;
}

}  // namespace

Reading<bool> read_bool(const json& value) {
    if (!value.is_boolean()) {
        return expected_form("a boolean", value);
    }
    return value.get<bool>();
}

// Integers and floats both pass and are converted to double, so integers beyond 2^53 may be
// rounded.
Reading<double> read_number(const json& value) {
    if (!value.is_number()) {
        return expected_form("a number", value);
    }
    return value.get<double>();
}

Reading<std::string> read_text(const json& value) {
    if (!value.is_string()) {
        return expected_form("a text", value);
    }
    return value.get<std::string>();
}

// Only the JSON type is checked here; the text itself is checked by read_window_url.
Reading<WindowUrl> read_url(const json& value) {
    if (!value.is_string()) {
        return expected_form("a text", value);
    }
    return read_window_url(value.get_ref<const std::string&>());
}

// The parser's message is passed on as it is, and the caller adds the key in front of it.
Reading<velto::Url> read_web_address(const json& value) {
    if (!value.is_string()) {
        return expected_form("a web address", value);
    }
    auto address = velto::parse_web_address(value.get_ref<const std::string&>());
    if (!address) {
        return std::unexpected(address.error().message);
    }
    return std::move(*address);
}

// Any text is taken as a path; nothing on disk is looked at.
Reading<std::filesystem::path> read_path(const json& value) {
    if (!value.is_string()) {
        return expected_form("a path", value);
    }
    return std::filesystem::path(value.get_ref<const std::string&>());
}

// Never fails on text: "dark" in any ASCII case gives dark, and every other text, for example
// "Dark " with a trailing space, gives light.
Reading<Theme> read_theme(const json& value) {
    if (!value.is_string()) {
        return expected_form("a text", value);
    }
    return ascii_lower(value.get_ref<const std::string&>()) == "dark" ? Theme::dark : Theme::light;
}

// As with read_theme, text never fails here: "transparent" and "overlay" in any ASCII case pick
// those styles, and anything else gives visible.
Reading<TitleBarStyle> read_title_bar_style(const json& value) {
    if (!value.is_string()) {
        return expected_form("a text", value);
    }
    const auto style = ascii_lower(value.get_ref<const std::string&>());
    if (style == "transparent") {
        return TitleBarStyle::transparent;
    }
    return style == "overlay" ? TitleBarStyle::overlay : TitleBarStyle::visible;
}

Reading<BackgroundThrottling> read_background_throttling(const json& value) {
    return read_name(value, kBackgroundThrottlingNames);
}

Reading<ScrollBarStyle> read_scroll_bar_style(const json& value) {
    return read_name(value, kScrollBarStyleNames);
}

// Both coordinates are required numbers and no other key is allowed; a null coordinate is refused
// as not a number.
Reading<LogicalPosition> read_position(const json& value) {
    if (auto keys = check_object_keys(value, {"x", "y"}); !keys) {
        return std::unexpected(keys.error());
    }
    LogicalPosition position;
    if (auto read = read_member<read_number>(value, "x", position.x, true); !read) {
        return std::unexpected(read.error());
    }
    if (auto read = read_member<read_number>(value, "y", position.y, true); !read) {
        return std::unexpected(read.error());
    }
    return position;
}

// A boolean is kept as the flag; an object must hold exactly a numeric width and height. Any other
// JSON type gets one message naming both forms.
Reading<PreventOverflow> read_prevent_overflow(const json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (!value.is_object()) {
        return expected_form("a boolean or a margin object", value);
    }
    if (auto keys = check_object_keys(value, {"width", "height"}); !keys) {
        return std::unexpected(keys.error());
    }
    PreventOverflowMargin margin;
    if (auto read = read_member<read_number>(value, "width", margin.width, true); !read) {
        return std::unexpected(read.error());
    }
    if (auto read = read_member<read_number>(value, "height", margin.height, true); !read) {
        return std::unexpected(read.error());
    }
    return margin;
}

Reading<Color> read_color(const json& value) {
    if (value.is_string()) {
        return read_hex_color(value.get_ref<const std::string&>());
    }
    if (value.is_object()) {
        return read_color_object(value);
    }
    return expected_form("a colour", value);
}

// Only effects is required; state, radius and colour keep the defaults of WindowEffects when
// absent or null.
Reading<WindowEffects> read_window_effects(const json& value) {
    if (auto keys = check_object_keys(value, {"effects", "state", "radius", "color"}); !keys) {
        return std::unexpected(keys.error());
    }
    WindowEffects effects;
    // All four members are read while the list is built, left to right, before any result is
    // checked. The first failure in that order is returned, and the partly filled effects never
    // leave the function.
    for (auto read : {read_member<read_window_effect_list>(value, "effects", effects.effects, true),
                      read_member<read_window_effect_state>(value, "state", effects.state, false),
                      read_member<read_number>(value, "radius", effects.radius, false),
                      read_member<read_color>(value, "color", effects.color, false)}) {
        if (!read) {
            return std::unexpected(read.error());
        }
    }
    return effects;
}

// A non-array and an array of any other length get the same message. The first bad byte is
// reported with its index, e.g. 300 at index 5 gives item 5: expected an integer from 0 to 255,
// found number.
Reading<std::array<std::uint8_t, 16>> read_data_store_identifier(const json& value) {
    if (!value.is_array() || value.size() != 16) {
        return expected_form("a list of exactly 16 byte values", value);
    }
    std::array<std::uint8_t, 16> identifier{};
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        auto byte = read_byte(value[i]);
        if (!byte) {
            return std::unexpected("item " + std::to_string(i) + ": " + byte.error());
        }
        identifier[i] = *byte;
    }
    return identifier;
}

}  // namespace quillmere::window_forms
