#include "plugins/updater/update_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "plugins/updater/app_bundle.hpp"
#include "plugins/updater/archive_extraction.hpp"

extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAdminMoveFailed = "Failed to move the new app into place";

std::optional<std::error_code> fault_at(const InstallEnvironment& environment, InstallStep step) {
    return environment.fault ? environment.fault(step) : std::nullopt;
}

std::string at_path(const std::error_code& error, const fs::path& path) {
    return os_error_text(error) + " at path \"" + path.string() + "\"";
}

// A private directory (mode 0700) named `prefix` and six random characters under `parent`.
std::expected<fs::path, std::error_code> make_private_directory(const fs::path& parent,
                                                                std::string_view prefix) {
    std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    return fs::path(pattern);
}

bool same_file_system(const fs::path& left, const fs::path& right) {
    struct stat a {};
    struct stat b {};
    return ::stat(left.c_str(), &a) == 0 && ::stat(right.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

// Removes a tree of ours; what cannot be removed stays, and the install goes on.
void remove_tree(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::error_code exchange(const fs::path& staged, const fs::path& bundle) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) != 0) {
        return {errno, std::generic_category()};
    }
    return {};
}

// Where the file system cannot exchange two directories: the old one moved aside, the new one
// moved in, and the old one moved back if that fails.
std::error_code move_aside_and_in(const fs::path& staged, const fs::path& bundle,
                                  const fs::path& backup) {
    std::error_code error;
    fs::rename(bundle, backup, error);
    if (error) {
        return error;
    }
    fs::rename(staged, bundle, error);
    if (error) {
        std::error_code ignored;
        fs::rename(backup, bundle, ignored);
    }
    return error;
}

bool cannot_exchange(const std::error_code& error) {
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported;
}

bool needs_admin(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

// The administrator path: the old tree moved aside, the new one moved in, the old one put back
// if that fails; each a program run by absolute path with an argument vector.
std::expected<void, std::string> admin_move(const fs::path& staged, const fs::path& bundle,
                                            const fs::path& backup,
                                            const InstallEnvironment& environment) {
    const auto run = [&](std::vector<std::string> arguments) {
        if (fault_at(environment, InstallStep::admin_move)) {
            return false;
        }
        arguments.insert(arguments.begin(), "/usr/bin/pkexec");
        return environment.run && environment.run(arguments);
    };
    if (!run({"/bin/mv", "-T", "--", bundle.string(), backup.string()})) {
        return std::unexpected(std::string(kAdminMoveFailed));
    }
    if (!run({"/bin/mv", "-T", "--", staged.string(), bundle.string()})) {
        run({"/bin/mv", "-T", "--", backup.string(), bundle.string()});
        return std::unexpected(std::string(kAdminMoveFailed));
    }
    run({"/bin/rm", "-rf", "--", backup.string()});
    return {};
}

// Where the new tree is unpacked: the temporary folder when it shares the bundle's file
// system (so the swap is one rename), else beside the bundle.
fs::path staging_parent(const fs::path& bundle, const InstallEnvironment& environment) {
    return same_file_system(environment.temporary_folder, bundle.parent_path())
               ? environment.temporary_folder
               : bundle.parent_path();
}

// Touches the updated directory's times, as a build tool would see a change.
void touch(const fs::path& bundle) {
    ::utimensat(AT_FDCWD, bundle.c_str(), nullptr, 0);
}

}  // namespace

std::expected<void, std::string> install_update(std::span<const std::uint8_t> archive,
                                                const fs::path& bundle,
                                                const InstallEnvironment& environment) {
    if (auto refusal = refuse_install_target(bundle, environment)) {
        return std::unexpected(*refusal);
    }
    auto parent = staging_parent(bundle, environment);
    if (auto error = fault_at(environment, InstallStep::make_directory)) {
        return std::unexpected(at_path(*error, parent));
    }
    auto work = make_private_directory(parent, "velto_updated_app");
    if (!work && needs_admin(work.error()) && parent != environment.temporary_folder) {
        parent = environment.temporary_folder;
        work = make_private_directory(parent, "velto_updated_app");
    }
    if (!work) {
        return std::unexpected(at_path(work.error(), parent / "velto_updated_app"));
    }
    const fs::path staged = *work / "app";
    std::error_code error;
    fs::create_directory(staged, error);
    if (!error) {
        fs::permissions(staged, fs::status(bundle).permissions(), error);
    }
    if (error) {
        remove_tree(*work);
        return std::unexpected(at_path(error, staged));
    }
    auto unpacked = fault_at(environment, InstallStep::unpack)
                        ? std::expected<void, std::string>(std::unexpected("injected failure"))
                        : extract_update_archive(archive, staged);
    if (!unpacked) {
        remove_tree(*work);
        return std::unexpected(unpacked.error());
    }
    const auto injected = fault_at(environment, InstallStep::swap);
    error = injected ? *injected : exchange(staged, bundle);
    if (cannot_exchange(error)) {
        error = move_aside_and_in(staged, bundle, *work / "current_app");
    }
    if (error && needs_admin(error)) {
        auto moved = admin_move(staged, bundle, *work / "current_app", environment);
        remove_tree(*work);
        if (!moved) {
            return moved;
        }
        touch(bundle);
        return {};
    }
    if (error) {
        remove_tree(*work);
        return std::unexpected(os_error_text(error));
    }
    // The old tree now sits where the new one was unpacked.
    if (!fault_at(environment, InstallStep::remove_old)) {
        remove_tree(*work);
    }
    touch(bundle);
    return {};
}

namespace {

bool run_program(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

InstallEnvironment process_install_environment() {
    InstallEnvironment environment;
    const char* temporary = std::getenv("TMPDIR");
    std::error_code error;
    environment.temporary_folder =
        temporary != nullptr && *temporary != '\0' ? fs::absolute(temporary, error) : "/tmp";
    if (error) {
        environment.temporary_folder = "/tmp";
    }
    if (const char* home = std::getenv("HOME")) {
        environment.home = home;
    }
    environment.run = run_program;
    return environment;
}

std::optional<std::string> refuse_install_target(const fs::path& bundle,
                                                 const InstallEnvironment& environment) {
    static constexpr std::array<std::string_view, 8> kSharedNames{
        "bin", "sbin", "lib", "lib32", "lib64", "libexec", "games", "share"};
    static constexpr std::array<std::string_view, 9> kSharedPaths{
        "/", "/usr", "/usr/local", "/opt", "/home", "/tmp", "/var", "/etc", "/root"};
    std::error_code error;
    const fs::path target = fs::weakly_canonical(bundle, error);
    const auto refusal = "The install directory \"" + bundle.string() +
                         "\" is shared with other programs and is not replaced";
    if (error || !fs::is_directory(target, error)) {
        return "The install directory \"" + bundle.string() + "\" is not a directory";
    }
    const auto name = target.filename().string();
    const bool shared_name =
        std::find(kSharedNames.begin(), kSharedNames.end(), name) != kSharedNames.end();
    const bool shared_path =
        std::find(kSharedPaths.begin(), kSharedPaths.end(), target.string()) != kSharedPaths.end();
    const bool home =
        !environment.home.empty() && fs::weakly_canonical(environment.home, error) == target;
    if (shared_name || shared_path || home ||
        target == fs::weakly_canonical(environment.temporary_folder, error)) {
        return refusal;
    }
    return std::nullopt;
}

}  // namespace velto
