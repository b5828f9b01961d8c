// Reading a command's arguments by key from its JSON body, with the texts a page sees.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/commands/invocation.hpp"

namespace velto {

// "invalid args `{key}` for command `{command}`: {reason}".
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The member, or none when it is absent (an error only for a bytes payload); null is kept.
std::expected<std::optional<nlohmann::json>, std::string> argument_value(
    const Invocation& invocation, std::string_view key);
std::expected<nlohmann::json, std::string> required_argument_value(const Invocation& invocation,
                                                                   std::string_view key);

// Converters: the reason on failure.
std::expected<std::string, std::string> json_to_string(const nlohmann::json& value);
std::expected<std::uint32_t, std::string> json_to_u32(const nlohmann::json& value);

// Converts with `convert`; every failure comes back as the invalid-args text.
template <class Convert>
auto required_argument(const Invocation& invocation, std::string_view key, Convert convert)
    -> std::expected<typename std::invoke_result_t<Convert, const nlohmann::json&>::value_type,
                     std::string> {
    auto value = required_argument_value(invocation, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    auto converted = convert(*value);
    if (!converted) {
        return std::unexpected(invalid_args(key, invocation.command, converted.error()));
    }
    return *converted;
}

template <class Convert>
auto optional_argument(const Invocation& invocation, std::string_view key, Convert convert)
    -> std::expected<
        std::optional<typename std::invoke_result_t<Convert, const nlohmann::json&>::value_type>,
        std::string> {
    auto value = argument_value(invocation, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value || (*value)->is_null()) {
        return std::nullopt;
    }
    auto converted = convert(**value);
    if (!converted) {
        return std::unexpected(invalid_args(key, invocation.command, converted.error()));
    }
    return *converted;
}

}  // namespace velto
