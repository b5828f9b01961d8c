/*
 * Finds the running executable through /proc/self/exe and takes its parent directory as the
 * install directory; system errors are formatted together with their number.
 */
#include "plugins/updater/app_bundle.hpp"

namespace velto {

std::string os_error_text(const std::error_code& error) {
    // For example, an error whose value is 2 gives its message followed by " (os error 2)".
    return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

std::expected<std::filesystem::path, std::string> running_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::unexpected(os_error_text(error));
    }
    return path;
}

std::expected<std::filesystem::path, std::string> find_app_bundle(
    const std::filesystem::path& executable) {
    // A bare file name has no parent path and "/" has no relative part, so both fail.
    if (!executable.has_parent_path() || !executable.has_relative_path()) {
        return std::unexpected("Failed to determine updater package extract path.");
    }
    return executable.parent_path();
}

}  // namespace velto
