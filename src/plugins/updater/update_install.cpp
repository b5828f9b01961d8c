/*
 * Replaces the client's install tree with the content of a verified archive. install_update
 * resolves and checks the tree, makes a work folder on the tree's file system when it can, and
 * unpacks into an "app" folder inside it with the tree's permissions. It then swaps that folder
 * with the tree through a renameat2 exchange, falls back to moving the old tree aside, and as a
 * last resort runs the authorization program through the environment's run function. The
 * environment's fault hook can fail each step on demand. process_install_environment builds the
 * real environment from TMPDIR and posix_spawn.
 */
#include "plugins/updater/update_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "plugins/updater/admin_swap.hpp"
#include "plugins/updater/app_bundle.hpp"
#include "plugins/updater/archive_extraction.hpp"
#include "plugins/updater/install_work_folder.hpp"

// The process environment, passed unchanged to each spawned program.
extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAdminMoveFailed = "Failed to move the new app into place";
// The ending own_install_tree requires of the resolved install folder's name.
constexpr std::string_view kInstallTreeSuffix = ".app";

// Gives the injected error for the step, or none when the hook is unset or returns none.
std::optional<std::error_code> fault_at(const InstallEnvironment& environment, InstallStep step) {
    return environment.fault ? environment.fault(step) : std::nullopt;
}

// Builds texts of the form "<system message> at path \"<path>\"" for failures tied to one folder.
std::string at_path(const std::error_code& error, const fs::path& path) {
    return os_error_text(error) + " at path \"" + path.string() + "\"";
}

// Must be called right after the failing system call, before anything else can change errno.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

// False when either stat fails, so an unreadable temporary folder sends the work folder beside the
// tree.
bool same_file_system(const fs::path& left, const fs::path& right) {
    struct stat a {};
    struct stat b {};
    return ::stat(left.c_str(), &a) == 0 && ::stat(right.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

// EACCES or EPERM: the tree or its folder may be writable only with administrator rights, so these
// errors lead to the authorization program.
bool needs_admin(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

// RENAME_EXCHANGE swaps both paths in one step, so the install path always names a complete tree;
// both paths must exist on one file system.
std::error_code exchange(const fs::path& staged, const fs::path& bundle) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, bundle.c_str(), RENAME_EXCHANGE) != 0) {
        return last_error();
    }
    return {};
}

// EINVAL or ENOSYS from renameat2 mean the file system or kernel offers no exchange, which sends
// the swap to the move-aside path.
bool cannot_exchange(const std::error_code& error) {
    return error == std::errc::invalid_argument || error == std::errc::function_not_supported;
}

// Where the file system cannot exchange two folders: the old tree moved aside beside the
// install path (where it stays reachable, should the process die here), the new one moved in,
// and the old one moved back if that fails.
std::error_code move_aside_and_in(const fs::path& staged, const fs::path& bundle) {
    // mkdtemp reserves a unique empty folder beside the tree, and renaming a folder onto an empty
    // folder replaces it, so the old tree can take that name.
    std::string aside = (bundle.parent_path() / "velto_previous_appXXXXXX").string();
    if (::mkdtemp(aside.data()) == nullptr) {
        return last_error();
    }
    // On failure the empty placeholder is removed, and the install path is unchanged.
    if (::rename(bundle.c_str(), aside.c_str()) != 0) {
        const auto error = last_error();
        ::rmdir(aside.c_str());
        return error;
    }
    // If the new tree cannot move in, the old tree is renamed back to the install path.
    if (::rename(staged.c_str(), bundle.c_str()) != 0) {
        const auto error = last_error();
        ::rename(aside.c_str(), bundle.c_str());
        return error;
    }
    // The old tree now sits where the new one was unpacked; the work folder's removal takes it.
    ::rename(aside.c_str(), staged.c_str());
    return {};
}

// An injected fault, an unset run function and a failing command all give the same text.
std::expected<void, std::string> admin_swap(const fs::path& staged, const fs::path& bundle,
                                            const InstallEnvironment& environment) {
    const bool swapped =
        !fault_at(environment, InstallStep::admin_swap) && environment.run &&
        environment.run(admin_swap_command(environment.authorization_program, staged, bundle));
    if (!swapped) {
        return std::unexpected(std::string(kAdminMoveFailed));
    }
    return {};
}

// Failure names the prefix under parent, because the unique folder was never created.
std::expected<InstallWorkFolder, std::string> create_work_folder(const fs::path& parent) {
    auto work = InstallWorkFolder::create(parent);
    if (!work) {
        return std::unexpected(at_path(work.error(), parent / kWorkFolderPrefix));
    }
    return std::move(*work);
}

// Unpacks beside the install tree on its file system: in the temporary folder when that shares
// it, else beside it. Where the install tree's folder cannot be written, the temporary folder
// serves and the administrator swap copies the tree across.
std::expected<InstallWorkFolder, std::string> make_work_folder(
    const fs::path& bundle, const InstallEnvironment& environment) {
    const auto& temporary = environment.temporary_folder;
    const fs::path beside = bundle.parent_path();
    // Work folders left by earlier runs are cleared in both candidate places before a new one is
    // made.
    remove_abandoned_work_folders(temporary);
    remove_abandoned_work_folders(beside);
    // The temporary folder is used only when stat shows it is on the device of the tree's parent.
    // For example, TMPDIR on a separate tmpfs sends the work folder beside the tree.
    const fs::path parent = same_file_system(temporary, beside) ? temporary : beside;
    if (auto error = fault_at(environment, InstallStep::make_directory)) {
        return std::unexpected(at_path(*error, parent));
    }
    // Beside the tree, a permission error falls back to the temporary folder, and the new tree
    // then reaches the install path only through the administrator swap. Any other error is final.
    if (parent != temporary) {
        auto work = InstallWorkFolder::create(parent);
        if (work || !needs_admin(work.error())) {
            return work ? std::expected<InstallWorkFolder, std::string>(std::move(*work))
                        : std::unexpected(at_path(work.error(), parent / kWorkFolderPrefix));
        }
    }
    return create_work_folder(temporary);
}

std::expected<void, std::string> unpack(std::span<const std::uint8_t> archive,
                                        const fs::path& staged, const fs::path& bundle,
                                        const InstallEnvironment& environment) {
    std::error_code error;
    // The staged folder takes the current tree's permission bits, so the tree that is swapped in
    // keeps the same access.
    fs::create_directory(staged, error);
    if (!error) {
        fs::permissions(staged, fs::status(bundle).permissions(), error);
    }
    if (error) {
        return std::unexpected(at_path(error, staged));
    }
    if (fault_at(environment, InstallStep::unpack)) {
        return std::unexpected("injected failure");
    }
    return extract_update_archive(archive, staged);
}

std::expected<void, std::string> swap_in(const fs::path& staged, const fs::path& bundle,
                                         const InstallEnvironment& environment) {
    // An injected error replaces the exchange result and passes through the same fallbacks below.
    const auto injected = fault_at(environment, InstallStep::swap);
    std::error_code error = injected ? *injected : exchange(staged, bundle);
    // The move-aside result replaces the exchange error, so its permission or cross-device
    // failures still reach the administrator swap.
    if (cannot_exchange(error)) {
        error = move_aside_and_in(staged, bundle);
    }
    // Across file systems only when the install tree's folder refused the work folder.
    if (needs_admin(error) || error == std::errc::cross_device_link) {
        return admin_swap(staged, bundle, environment);
    }
    // Any other system error is reported by its text alone, with no path.
    if (error) {
        return std::unexpected(os_error_text(error));
    }
    return {};
}

// Touches the updated directory's times, as a build tool would see a change.
void touch(const fs::path& bundle) {
    ::utimensat(AT_FDCWD, bundle.c_str(), nullptr, 0);
}

}  // namespace

std::expected<void, std::string> install_update(std::span<const std::uint8_t> archive,
                                                const fs::path& given_bundle,
                                                const InstallEnvironment& environment) {
    // Links are resolved first, so the swap acts on the real folder and not on a symbolic link to
    // it.
    const auto bundle = own_install_tree(given_bundle);
    if (!bundle) {
        return std::unexpected(bundle.error());
    }
    auto work = make_work_folder(*bundle, environment);
    if (!work) {
        return std::unexpected(work.error());
    }
    // The staged tree is a child of the work folder, so after the exchange the old tree sits
    // inside the work folder.
    const fs::path staged = work->path() / "app";
    if (auto unpacked = unpack(archive, staged, *bundle, environment); !unpacked) {
        return unpacked;
    }
    if (auto swapped = swap_in(staged, *bundle, environment); !swapped) {
        return swapped;
    }
    // Runs only after a successful swap, and its result is ignored.
    touch(*bundle);
    return {};
}

namespace {

// posix_spawn does not search PATH, so the first argument must be the program's path; it also
// becomes argv[0].
bool run_program(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawn requires the argument list to end with a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // Retries when a signal interrupts waitpid; any other wait failure counts as the program
    // failing.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // Success only for a normal exit with status 0; a child ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

InstallEnvironment process_install_environment(fs::path authorization_program) {
    InstallEnvironment environment;
    // An unset or empty TMPDIR gives /tmp. A relative TMPDIR is made absolute against the current
    // folder, and /tmp is used if that fails.
    const char* temporary = std::getenv("TMPDIR");
    std::error_code error;
    environment.temporary_folder =
        temporary != nullptr && *temporary != '\0' ? fs::absolute(temporary, error) : "/tmp";
    if (error) {
        environment.temporary_folder = "/tmp";
    }
    environment.authorization_program = std::move(authorization_program);
    environment.run = run_program;
    return environment;
}

std::expected<fs::path, std::string> own_install_tree(const fs::path& bundle) {
    std::error_code error;
    fs::path target = fs::canonical(bundle, error);
    // A missing path, a broken link and a plain file all give the same not-a-folder text.
    if (error || !fs::is_directory(target, error)) {
        return std::unexpected("The install folder \"" + bundle.string() + "\" is not a folder");
    }
    // The check uses the resolved name, so a link named "x.app" that points to a folder without
    // the ending is refused.
    if (!target.filename().string().ends_with(kInstallTreeSuffix)) {
        return std::unexpected(
            "The folder \"" + target.string() +
            "\" is not the client's own install folder (its name does not end in \".app\"), "
            "so the update does not replace it; nothing was changed");
    }
    return target;
}

}  // namespace velto
