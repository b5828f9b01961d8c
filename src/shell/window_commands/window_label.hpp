// The rule for window and web-view labels: letters and digits of any script, and "-", "/",
// ":" and "_". Labels reach scripts, event targets and the access check's glob patterns.
#pragma once

#include <string_view>

namespace velto {

inline constexpr std::string_view kInvalidLabelText =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// The empty text passes; text that is not UTF-8 fails.
bool is_valid_label(std::string_view label);

}  // namespace velto
