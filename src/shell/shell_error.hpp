// An error of the shell that a caller can act on (as opposed to a FatalError, which ends the
// process).
#pragma once

#include <string>

namespace velto {

struct ShellError {
    std::string message;

    bool operator==(const ShellError&) const = default;
};

// The texts of the main-thread rule.
inline constexpr const char* kSendFailed = "failed to send message to the webview";
inline constexpr const char* kReceiveFailed = "failed to receive message from webview";

}  // namespace velto
