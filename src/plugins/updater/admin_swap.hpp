// The install's swap with administrator rights: one authorization for one fixed command that
// copies the staged tree beside the install tree, swaps the two and puts the old one back if
// the new one cannot be moved in. The paths reach it as arguments, never inside its text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

inline constexpr std::string_view kDefaultAuthorizationProgram = "/usr/bin/pkexec";

// Run by the authorization program as "/bin/sh -c <script> <name> <staged> <install>".
// It trusts the authorization program's clean environment and search path.
extern const std::string_view kAdminSwapScript;

// The authorization program's argument vector for one swap.
std::vector<std::string> admin_swap_command(const std::filesystem::path& authorization_program,
                                            const std::filesystem::path& staged,
                                            const std::filesystem::path& bundle);

}  // namespace velto
