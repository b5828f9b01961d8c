// Replaces the client's install tree with an archive's content without ever losing the old
// one: the new tree is unpacked on the install tree's file system and swapped in with one
// atomic exchange; the old tree is removed only after that succeeded.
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

enum class InstallStep { make_directory, unpack, swap, admin_swap };

struct InstallEnvironment {
    std::filesystem::path temporary_folder;  // TMPDIR (relative to the current folder), else /tmp
    std::filesystem::path authorization_program;  // runs one command with administrator rights
    // Asked before each step; an error fails the step with it. Unset: no step fails.
    std::function<std::optional<std::error_code>(InstallStep)> fault;
    // Runs a program by absolute path with its arguments and waits; true when it succeeded.
    std::function<bool(const std::vector<std::string>&)> run;
};

// TMPDIR of the process, programs run with posix_spawn.
InstallEnvironment process_install_environment(std::filesystem::path authorization_program);

// `bundle` with its links resolved when an update may replace it, else the page's text: only
// the client's own install tree is replaced, a folder whose name ends in ".app" like the top
// folder of every release archive.
std::expected<std::filesystem::path, std::string> own_install_tree(
    const std::filesystem::path& bundle);

// The page's text on failure. The caller lets one install run at a time.
std::expected<void, std::string> install_update(std::span<const std::uint8_t> archive,
                                                const std::filesystem::path& bundle,
                                                const InstallEnvironment& environment);

}  // namespace velto
