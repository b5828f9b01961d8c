// Replaces the install directory with an archive's content without ever losing the old one:
// the new tree is unpacked beside it on the same file system and swapped in with one atomic
// exchange; the old tree is removed only after that succeeded.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace velto {

enum class InstallStep { make_directory, unpack, swap, admin_move, remove_old };

struct InstallEnvironment {
    std::filesystem::path temporary_folder;  // TMPDIR (relative to the current folder), else /tmp
    std::filesystem::path home;              // never replaced
    // Asked before each step; an error fails the step with it. Unset: no step fails.
    std::function<std::optional<std::error_code>(InstallStep)> fault;
    // Runs a program by absolute path with its arguments and waits; true when it succeeded.
    std::function<bool(const std::vector<std::string>&)> run;
};

// TMPDIR and HOME of the process, programs run with posix_spawn.
InstallEnvironment process_install_environment();

// The reason when `bundle` may not be replaced: it must be a directory of its own, not one
// that other programs share (such as /usr/bin).
std::optional<std::string> refuse_install_target(const std::filesystem::path& bundle,
                                                 const InstallEnvironment& environment);

// The page's text on failure. The caller lets one install run at a time.
std::expected<void, std::string> install_update(std::span<const std::uint8_t> archive,
                                                const std::filesystem::path& bundle,
                                                const InstallEnvironment& environment);

}  // namespace velto
