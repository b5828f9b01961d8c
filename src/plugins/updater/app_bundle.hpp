// Where the running program is installed: the directory an update replaces.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace velto {

// "{description} (os error {number})".
std::string os_error_text(const std::error_code& error);

// The running executable's path; the system's text when it cannot be found.
std::expected<std::filesystem::path, std::string> running_executable();

// The directory that holds the executable.
std::expected<std::filesystem::path, std::string> find_app_bundle(
    const std::filesystem::path& executable);

}  // namespace velto
