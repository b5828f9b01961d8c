#include "plugins/updater/install_work_folder.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace velto {
namespace {

namespace fs = std::filesystem;

void remove_tree(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// A descriptor of the folder holding an exclusive lock on it, or -1 when another holds it.
int lock_folder(const fs::path& path, int how) {
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        return -1;
    }
    if (::flock(folder, how) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// True when `path` still names the folder that `folder` holds open.
bool still_there(const fs::path& path, int folder) {
    struct stat named {};
    struct stat held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(folder, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool abandoned_work_folder(const fs::directory_entry& entry) {
    struct stat status {};
    return entry.path().filename().string().starts_with(kWorkFolderPrefix) &&
           ::lstat(entry.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid();
}

}  // namespace

std::expected<InstallWorkFolder, std::error_code> InstallWorkFolder::create(
    const fs::path& parent) {
    std::error_code error;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = (parent / (std::string(kWorkFolderPrefix) + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
        const int lock = lock_folder(pattern, LOCK_EX | LOCK_NB);
        if (lock >= 0 && still_there(pattern, lock)) {
            return InstallWorkFolder(fs::path(pattern), lock);
        }
        // Another process's clean-up took the folder before it was locked: draw another.
        error = std::error_code(lock < 0 ? errno : EAGAIN, std::generic_category());
        if (lock >= 0) {
            ::close(lock);
        }
        remove_tree(pattern);
    }
    return std::unexpected(error);
}

InstallWorkFolder::InstallWorkFolder(InstallWorkFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)) {
    other.path_.clear();
}

InstallWorkFolder::~InstallWorkFolder() {
    if (!path_.empty()) {
        remove_tree(path_);
    }
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

void remove_abandoned_work_folders(const fs::path& parent) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(parent, error)) {
        if (!abandoned_work_folder(entry)) {
            continue;
        }
        // Taking the lock proves that no install holds the folder; it is released with the
        // descriptor after the tree is gone.
        const int lock = lock_folder(entry.path(), LOCK_EX | LOCK_NB);
        if (lock >= 0) {
            remove_tree(entry.path());
            ::close(lock);
        }
    }
}

}  // namespace velto
