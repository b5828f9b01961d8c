/*
 * Reads named members from an invocation's JSON body and converts them, putting every failure into
 * the invalid-args text a page sees. argument_value finds the member, required_argument_value
 * turns its absence into an error, and the converters check the JSON type before extracting it;
 * the header's templates chain these steps.
 */
#include "shell/commands/command_arguments.hpp"

#include <limits>

#include "support/json_text.hpp"

namespace velto {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

std::expected<std::optional<nlohmann::json>, std::string> argument_value(
    const Invocation& invocation, std::string_view key) {
    const auto& command = invocation.command;
    // An empty key is refused before the body is looked at, whatever the body holds.
    if (key.empty()) {
        return std::unexpected(invalid_args(
            key, command,
            "command " + command + " has an argument with no name with a non-optional value"));
    }
    const auto* body = std::get_if<nlohmann::json>(&invocation.body);
    if (body == nullptr) {
        return std::unexpected(invalid_args(key, command,
                                            "command " + command + " expected a value for key " +
                                                std::string(key) +
                                                " but the IPC call used a bytes payload"));
    }
    // A JSON body that is not an object, such as an array or null, has no members, so every key
    // reads as absent rather than failing.
    if (!body->is_object()) {
        return std::optional<nlohmann::json>();
    }
    const auto found = body->find(key);
    if (found == body->end()) {
        return std::optional<nlohmann::json>();
    }
    return std::optional<nlohmann::json>(*found);
}

std::expected<nlohmann::json, std::string> required_argument_value(const Invocation& invocation,
                                                                   std::string_view key) {
    auto value = argument_value(invocation, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    // The empty optional means the member was absent; a member that is JSON null is present and
    // passes through as a value.
    if (!*value) {
        return std::unexpected(invalid_args(
            key, invocation.command,
            "command " + invocation.command + " missing required key " + std::string(key)));
    }
    return std::move(**value);
}

std::expected<std::string, std::string> json_to_string(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::unexpected("invalid type: " + std::string(value.type_name()) +
                               ", expected a string");
    }
    return value.get<std::string>();
}

std::expected<std::uint32_t, std::string> json_to_u32(const nlohmann::json& value) {
    // Both checks are needed because a JSON integer may be stored signed or unsigned: 42 passes
    // one of them, -1 fails the lower bound, 4294967296 fails both upper bounds, and a float such
    // as 3.0 is refused even though it is whole.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    }
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
        value.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(value.get<std::int64_t>());
    }
    // The value is echoed as JSON text, e.g. "invalid value: -1, expected u32".
    return std::unexpected("invalid value: " + to_json_text(value) + ", expected u32");
}

}  // namespace velto
