// Built-in text is taken as valid: a parse that fails ends the building of the context with a
// fatal error, the same message form and location for every step.
#pragma once

#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "support/fatal_error.hpp"

namespace quillmere {

inline constexpr std::string_view kBuiltInParseFailure =
    "called `Result::unwrap()` on an `Err` value: ";

inline velto::SourceLocation built_in_parse_location() {
    return {"src/main", 10, 10};
}

// The diagnostic of a parser's error: the text itself, its "message" member, or what an
// overload of to_string found by argument-dependent lookup gives.
template <typename Error>
std::string built_in_diagnostic(const Error& error) {
    if constexpr (std::convertible_to<const Error&, std::string_view>) {
        return std::string(std::string_view(error));
    } else if constexpr (requires { std::string_view(error.message); }) {
        return std::string(error.message);
    } else {
        return to_string(error);
    }
}

template <typename T, typename Error>
T unwrap_built_in(std::expected<T, Error> result) {
    if (!result) {
        throw velto::FatalError(
            std::string(kBuiltInParseFailure) + built_in_diagnostic(result.error()),
            built_in_parse_location());
    }
    return std::move(*result);
}

}  // namespace quillmere
