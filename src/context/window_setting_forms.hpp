// Readers for the value forms a window settings object uses. Each gives the value or the
// reason it was refused; the settings reader adds the key.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "context/window_settings.hpp"
#include "support/url.hpp"

namespace quillmere::window_forms {

template <typename T>
using Reading = std::expected<T, std::string>;

Reading<bool> read_bool(const nlohmann::json& value);
// Any JSON number; integers are taken as floating-point values.
Reading<double> read_number(const nlohmann::json& value);
Reading<std::string> read_text(const nlohmann::json& value);
Reading<WindowUrl> read_url(const nlohmann::json& value);
Reading<velto::Url> read_web_address(const nlohmann::json& value);
Reading<std::filesystem::path> read_path(const nlohmann::json& value);
// "dark" in any letter case is dark; any other text is light.
Reading<Theme> read_theme(const nlohmann::json& value);
// "transparent" or "overlay" in any letter case; any other text is the visible style.
Reading<TitleBarStyle> read_title_bar_style(const nlohmann::json& value);
Reading<BackgroundThrottling> read_background_throttling(const nlohmann::json& value);
Reading<ScrollBarStyle> read_scroll_bar_style(const nlohmann::json& value);
// {"x", "y"}.
Reading<LogicalPosition> read_position(const nlohmann::json& value);
// A boolean, or a margin {"width", "height"}.
Reading<PreventOverflow> read_prevent_overflow(const nlohmann::json& value);
// "#rgb", "#rrggbb", "#rrggbbaa", or {"red", "green", "blue", "alpha"} with values 0 to 255.
Reading<Color> read_color(const nlohmann::json& value);
// {"effects": [names], "state", "radius", "color"}; only "effects" is required.
Reading<WindowEffects> read_window_effects(const nlohmann::json& value);
// Exactly 16 integers from 0 to 255.
Reading<std::array<std::uint8_t, 16>> read_data_store_identifier(const nlohmann::json& value);

// JSON null is absent; anything else is read by Reader.
template <auto Reader>
auto read_optional(const nlohmann::json& value) -> Reading<std::optional<
    typename std::invoke_result_t<decltype(Reader), const nlohmann::json&>::value_type>> {
    if (value.is_null()) {
        return std::nullopt;
    }
    auto read = Reader(value);
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    return std::move(*read);
}

}  // namespace quillmere::window_forms
