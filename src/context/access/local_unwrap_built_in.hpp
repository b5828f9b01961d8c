// STOPGAP until the context's shared unwrap_built_in helper is available; replace the uses
// with it then and delete this file.
//
// Built-in text is taken as valid: a parse that fails ends the building of the context.
#pragma once

#include <expected>
#include <string>
#include <utility>

#include "support/fatal_error.hpp"

namespace quillmere::access_local {

template <class T, class E>
T unwrap_built_in(std::expected<T, E> parsed) {
    if (!parsed) {
        throw velto::FatalError(
            "called `Result::unwrap()` on an `Err` value: " + parsed.error().message,
            velto::SourceLocation{"src/main", 10, 10});
    }
    return std::move(*parsed);
}

}  // namespace quillmere::access_local
