/*
 * Turns a page's window settings object into a WindowSettings record in two passes. A constexpr
 * table maps each field's accepted names to a reader built from read_into, which runs one
 * window_forms reader and stores the result through a member pointer. The first pass,
 * resolve_keys, matches every key to a table entry and refuses unknown or repeated fields. Only
 * then does the second pass run each entry's reader against a default-constructed record, stopping
 * at the first value that fails and putting the key in front of its message.
 */
#include "context/read_window_settings.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "context/window_setting_forms.hpp"

namespace quillmere {
namespace {

using nlohmann::json;
using namespace window_forms;

using FieldReader = Reading<void> (*)(const json&, WindowSettings&);

// Adapts a typed reader to the table's shared signature: Member is a pointer to a WindowSettings
// member and Reader a window_forms reader. On failure the reader's error passes through unchanged
// and the member is left as it was.
template <auto Member, auto Reader>
Reading<void> read_into(const json& value, WindowSettings& settings) {
    auto read = Reader(value);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    settings.*Member = std::move(*read);
    return {};
}

// Shorthands for the commonest reader shapes; each instantiates read_into for one member, so every
// table entry is a plain function pointer of one type.
template <auto Member>
constexpr FieldReader kBool = read_into<Member, read_bool>;
template <auto Member>
constexpr FieldReader kNumber = read_into<Member, read_number>;
template <auto Member>
constexpr FieldReader kOptionalNumber = read_into<Member, read_optional<read_number>>;
template <auto Member>
constexpr FieldReader kOptionalText = read_into<Member, read_optional<read_text>>;

// Gives the name at index, or an empty view when the list is shorter, so entries with one or two
// names still fill all three slots.
constexpr std::string_view nth_name(std::initializer_list<std::string_view> names,
                                    std::size_t index) {
    return index < names.size() ? names.begin()[index] : std::string_view{};
}

// One table entry: up to three accepted names and the reader that stores that field. Names past
// the third are not stored.
struct WindowField {
    constexpr WindowField(std::initializer_list<std::string_view> accepted, FieldReader reader)
        : names{nth_name(accepted, 0), nth_name(accepted, 1), nth_name(accepted, 2)},
          read(reader) {}

    // The key first, then the other accepted names; unused places stay empty.
    std::array<std::string_view, 3> names;
    FieldReader read;
};

using S = WindowSettings;

// Each entry lists its camelCase name first, and that is the name a duplicate error reports. Most
// multi-word fields also accept a hyphenated form, and one also accepts an underscore form.
constexpr std::array<WindowField, 57> kWindowFields = {{
    {{"label"}, read_into<&S::label, read_text>},
    {{"create"}, kBool<&S::create>},
    {{"url"}, read_into<&S::url, read_url>},
    {{"userAgent", "user-agent"}, kOptionalText<&S::user_agent>},
    {{"dragDropEnabled", "drag-drop-enabled"}, kBool<&S::drag_drop_enabled>},
    {{"center"}, kBool<&S::center>},
    {{"x"}, kOptionalNumber<&S::x>},
    {{"y"}, kOptionalNumber<&S::y>},
    {{"width"}, kNumber<&S::width>},
    {{"height"}, kNumber<&S::height>},
    {{"minWidth", "min-width"}, kOptionalNumber<&S::min_width>},
    {{"minHeight", "min-height"}, kOptionalNumber<&S::min_height>},
    {{"maxWidth", "max-width"}, kOptionalNumber<&S::max_width>},
    {{"maxHeight", "max-height"}, kOptionalNumber<&S::max_height>},
    {{"preventOverflow", "prevent-overflow"},
     read_into<&S::prevent_overflow, read_optional<read_prevent_overflow>>},
    {{"resizable"}, kBool<&S::resizable>},
    {{"maximizable"}, kBool<&S::maximizable>},
    {{"minimizable"}, kBool<&S::minimizable>},
    {{"closable"}, kBool<&S::closable>},
    {{"title"}, read_into<&S::title, read_text>},
    {{"fullscreen"}, kBool<&S::fullscreen>},
    {{"focus"}, kBool<&S::focus>},
    {{"focusable"}, kBool<&S::focusable>},
    {{"transparent"}, kBool<&S::transparent>},
    {{"maximized"}, kBool<&S::maximized>},
    {{"visible"}, kBool<&S::visible>},
    {{"decorations"}, kBool<&S::decorations>},
    {{"alwaysOnBottom", "always-on-bottom"}, kBool<&S::always_on_bottom>},
    {{"alwaysOnTop", "always-on-top"}, kBool<&S::always_on_top>},
    {{"visibleOnAllWorkspaces", "visible-on-all-workspaces"}, kBool<&S::visible_on_all_workspaces>},
    {{"contentProtected", "content-protected"}, kBool<&S::content_protected>},
    {{"skipTaskbar", "skip-taskbar"}, kBool<&S::skip_taskbar>},
    {{"windowClassname"}, kOptionalText<&S::window_classname>},
    {{"theme"}, read_into<&S::theme, read_optional<read_theme>>},
    {{"titleBarStyle", "title-bar-style"}, read_into<&S::title_bar_style, read_title_bar_style>},
    {{"trafficLightPosition", "traffic-light-position"},
     read_into<&S::traffic_light_position, read_optional<read_position>>},
    {{"hiddenTitle", "hidden-title"}, kBool<&S::hidden_title>},
    {{"acceptFirstMouse", "accept-first-mouse"}, kBool<&S::accept_first_mouse>},
    {{"tabbingIdentifier", "tabbing-identifier"}, kOptionalText<&S::tabbing_identifier>},
    {{"additionalBrowserArgs", "additional-browser-args"},
     kOptionalText<&S::additional_browser_args>},
    {{"shadow"}, kBool<&S::shadow>},
    {{"windowEffects", "window-effects"},
     read_into<&S::window_effects, read_optional<read_window_effects>>},
    {{"incognito"}, kBool<&S::incognito>},
    {{"parent"}, kOptionalText<&S::parent>},
    {{"proxyUrl", "proxy-url"}, read_into<&S::proxy_url, read_optional<read_web_address>>},
    {{"zoomHotkeysEnabled", "zoom-hotkeys-enabled"}, kBool<&S::zoom_hotkeys_enabled>},
    {{"browserExtensionsEnabled", "browser-extensions-enabled"},
     kBool<&S::browser_extensions_enabled>},
    {{"useHttpsScheme", "use-https-scheme"}, kBool<&S::use_https_scheme>},
    {{"devtools"}, read_into<&S::devtools, read_optional<read_bool>>},
    {{"backgroundColor", "background-color"},
     read_into<&S::background_color, read_optional<read_color>>},
    {{"backgroundThrottling", "background-throttling"},
     read_into<&S::background_throttling, read_optional<read_background_throttling>>},
    {{"javascriptDisabled", "javascript-disabled"}, kBool<&S::javascript_disabled>},
    {{"allowLinkPreview", "allow-link-preview"}, kBool<&S::allow_link_preview>},
    {{"disableInputAccessoryView", "disable-input-accessory-view", "disable_input_accessory_view"},
     kBool<&S::disable_input_accessory_view>},
    {{"dataDirectory", "data-directory"}, read_into<&S::data_directory, read_optional<read_path>>},
    {{"dataStoreIdentifier", "data-store-identifier"},
     read_into<&S::data_store_identifier, read_optional<read_data_store_identifier>>},
    {{"scrollBarStyle", "scroll-bar-style"},
     read_into<&S::scroll_bar_style, read_scroll_bar_style>},
}};

// Runs at compile time; empty slots are not counted, so the total is the number of accepted names.
constexpr std::size_t count_names() {
    std::size_t count = 0;
    for (const auto& field : kWindowFields) {
        count += static_cast<std::size_t>(std::ranges::count_if(
            field.names, [](std::string_view name) { return !name.empty(); }));
    }
    return count;
}

// A name that is lost, such as a fourth name the constructor drops, or an entry added without
// raising the count, stops the build.
static_assert(count_names() == 89, "every accepted name of a window setting is in the table");

// Linear scan over 57 entries of up to three names each. The empty-key test stops a key of "" from
// matching an unused slot, so such a key is reported as unknown.
std::optional<std::size_t> find_field(std::string_view key) {
    for (std::size_t index = 0; index < kWindowFields.size(); ++index) {
        const auto& names = kWindowFields[index].names;
        if (!key.empty() && std::ranges::find(names, key) != names.end()) {
            return index;
        }
    }
    return std::nullopt;
}

struct NamedField {
    // Points into the object given to read_window_settings, so the list is usable only while that
    // object lives.
    const json* value;
    std::string key;  // as the object gives it, so errors name what the page wrote
    // The field's position in kWindowFields, which is also its bit in the seen set.
    std::size_t index;
};

// Resolves every key before any value is read, so a misnamed or repeated field is reported
// as such whatever the values hold.
std::expected<std::vector<NamedField>, std::string> resolve_keys(const json& object) {
    std::vector<NamedField> fields;
    std::bitset<kWindowFields.size()> seen;
    // Items come in the object's own key order, so an error names the first offending key in that
    // order. A nlohmann::json object holds each key once, so a repeat can only come from two names
    // of one field: {"userAgent": "a", "user-agent": "b"} gives duplicate field `userAgent`.
    for (const auto& [key, value] : object.items()) {
        const auto index = find_field(key);
        if (!index) {
            return std::unexpected("unknown field `" + key + "`");
        }
        if (seen.test(*index)) {
            return std::unexpected("duplicate field `" +
                                   std::string(kWindowFields[*index].names.front()) + "`");
        }
        seen.set(*index);
        fields.push_back({&value, key, *index});
    }
    return fields;
}

}  // namespace

std::expected<WindowSettings, std::string> read_window_settings(const json& object) {
    // For example, an array gives "invalid type: expected a window settings object, found array".
    if (!object.is_object()) {
        return std::unexpected(
            std::string("invalid type: expected a window settings object, found ") +
            object.type_name());
    }
    const auto fields = resolve_keys(object);
    if (!fields) {
        return std::unexpected(fields.error());
    }
    // Default-constructed, so fields missing from the object keep their defaults; a failed read
    // returns before the partly filled record can escape.
    WindowSettings settings;
    for (const auto& field : *fields) {
        // Example: {"width": "wide"} gives "invalid value for `width`: expected a number, found
        // string".
        if (auto read = kWindowFields[field.index].read(*field.value, settings); !read) {
            return std::unexpected("invalid value for `" + field.key + "`: " + read.error());
        }
    }
    return settings;
}

}  // namespace quillmere
