// What a parsed JSON value no longer shows: a key written twice in one object (the parsed
// object keeps the last value).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The first key written twice in an object at or below `at` in `text`; none when there is
// none, or when the text does not read.
std::optional<std::string> first_repeated_key(std::string_view text,
                                              const nlohmann::json::json_pointer& at);

}  // namespace velto
