// The shell as test apps run it directly: a main window on a test page, and the exit.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "context/access/access_rules.hpp"
#include "shell/shell_error.hpp"
#include "shell/shell_inputs.hpp"

namespace velto::e2e {

// Answers a request of the own scheme; test pages do not depend on the web view's origin.
using TestPages = std::function<platform::SchemeResponse(const platform::SchemeRequest&)>;

// The built-in context with `rules`, one window "main" on `address`, own pages from `pages`.
ShellInputs test_shell_inputs(std::string_view address, std::string title, TestPages pages,
                              quillmere::AccessRules rules);

// Ends the process with the shell's exit status, or 101 with the reason when it did not start.
[[noreturn]] void exit_with(const std::expected<int, ShellError>& status);

}  // namespace velto::e2e
