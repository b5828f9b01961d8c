/*
 * Removes a test's folder and, when removal fails, records a test failure instead of throwing. The
 * message lists what is left and every running process whose working folder, open files or
 * environment point into the folder. The helpers run only on that failure path.
 */
#include "test_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "process_table.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kNamesShown = 20;

bool inside(const fs::path& path, const std::string& folder) {
    const auto text = path.string();
    // The trailing slash keeps /tmp/ab from counting as inside /tmp/a.
    return text == folder || text.starts_with(folder + "/");
}

// What is still below the folder, the first few by name.
std::string what_is_left(const fs::path& folder) {
    std::string left;
    int shown = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator item(folder, error), end; !error && item != end;
         item.increment(error)) {
        // After 20 names the rest is cut to an ellipsis, so a large tree does not flood the
        // failure message.
        if (++shown > kNamesShown) {
            return left + " ...";
        }
        left += " " + fs::relative(item->path(), folder, error).string();
    }
    return left.empty() ? " nothing" : left;
}

// A process holds the folder when its working folder or an open file is below it, or its
// environment names it (the engine's processes write below XDG_DATA_HOME by path).
bool holds(pid_t pid, const std::string& folder) {
    const fs::path proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    // A link that cannot be read, such as one of another user's process or one that has just
    // ended, gives an empty path, which is never inside, so that process does not count as a
    // holder.
    if (inside(fs::read_symlink(proc / "cwd", error), folder)) {
        return true;
    }
    for (fs::directory_iterator item(proc / "fd", error), end; !error && item != end;
         item.increment(error)) {
        std::error_code unreadable;
        if (inside(fs::read_symlink(item->path(), unreadable), folder)) {
            return true;
        }
    }
    return environment_of(pid).find("=" + folder) != std::string::npos;
}

std::string holders_of(const fs::path& folder) {
    // Normalised so that prefix tests compare against a spelling without trailing slashes or dot
    // parts, as the kernel reports links.
    const auto name = folder.lexically_normal().string();
    std::string found;
    for (const auto& entry : running_processes()) {
        if (holds(entry.pid, name)) {
            found += " " + std::to_string(entry.pid) + " (" + entry.name + ")";
        }
    }
    return found.empty() ? " none now" : found;
}

}  // namespace

void remove_test_folder(const fs::path& folder) noexcept try {
    std::error_code error;
    fs::remove_all(folder, error);
    // Succeeds when the folder is gone, whether removed now or never there.
    if (!error && !fs::exists(folder, error)) {
        return;
    }
    ADD_FAILURE() << "cannot remove " << folder << ": " << error.message()
                  << "\n  left:" << what_is_left(folder) << "\n  held by:" << holders_of(folder);
} catch (const std::exception& failure) {
    ADD_FAILURE() << "cannot remove " << folder << ": " << failure.what();
}

}  // namespace velto::e2e
