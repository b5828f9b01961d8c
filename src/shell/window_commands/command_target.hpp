// Which window or web view a command acts on: the one named by "label", or the caller's own
// when "label" is absent, null or empty.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shell/commands/invocation.hpp"

namespace velto {

inline constexpr const char* kWindowNotFound = "window not found";
inline constexpr const char* kWebviewNotFound = "webview not found";

// The "label" argument; none when absent, null or the empty text.
std::expected<std::optional<std::string>, std::string> read_label_argument(
    const Invocation& invocation);

// The label of the target window. A named window must be in the window registry; it may be
// another than the caller's.
std::expected<std::string, std::string> resolve_target_window(const Invocation& invocation);
std::expected<std::string, std::string> resolve_target_webview(const Invocation& invocation);

}  // namespace velto
