/*
 * Converts JSON argument values to the C++ types the window commands take, and on failure returns
 * a reason that names the JSON type, the value as dumped and what was expected.
 */
#include "shell/window_commands/argument_forms.hpp"

#include <limits>

namespace velto {

namespace {

// For example, the string "a" where an i64 is wanted gives: invalid type: string `"a"`, expected
// i64.
std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + " `" + value.dump() +
           "`, expected " + std::string(expected);
}

}  // namespace

std::expected<std::int64_t, std::string> json_to_i64(const nlohmann::json& value) {
    // Checked before is_number_integer, which is also true for unsigned values: a value of 2^63 or
    // more is refused here instead of wrapping when read as int64.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::unexpected("invalid value: integer `" + value.dump() + "`, expected i64");
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::unexpected(invalid_type(value, "i64"));
}

std::expected<double, std::string> json_to_number(const nlohmann::json& value) {
    if (!value.is_number()) {
        return std::unexpected(invalid_type(value, "f64"));
    }
    // Integers are widened to double, so very large ones may lose precision.
    return value.get<double>();
}

std::expected<bool, std::string> json_to_bool(const nlohmann::json& value) {
    if (!value.is_boolean()) {
        return std::unexpected(invalid_type(value, "a boolean"));
    }
    return value.get<bool>();
}

std::expected<nlohmann::json, std::string> json_to_object(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "a window settings object"));
    }
    return value;
}

}  // namespace velto
