#include "platform/gtk/website_data_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/gtk/website_data_folders.hpp"

namespace velto::platform::gtk {

WebsiteDataLock::WebsiteDataLock(WebsiteDataLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

WebsiteDataLock::~WebsiteDataLock() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::expected<WebsiteDataLock, std::string> WebsiteDataLock::take(
    const std::filesystem::path& folder) {
    keep_private(folder);
    const auto file = folder / "lock";
    // Close-on-exec: a program the client launches must not keep the data locked after it.
    // flock, not fcntl: a lock of the open file, which no other descriptor of the process on
    // the same file (the engine's own) can drop by closing.
    const int descriptor =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (descriptor < 0) {
        return std::unexpected("the website data in " + folder.string() +
                               " cannot be locked: " + std::generic_category().message(errno));
    }
    int taken = 0;
    do {
        taken = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (taken != 0 && errno == EINTR);
    if (taken == 0) {
        return WebsiteDataLock(descriptor);
    }
    const int failure = errno;
    ::close(descriptor);
    if (failure == EWOULDBLOCK) {
        return std::unexpected("the website data in " + folder.string() +
                               " is in use by another running client that this start could not "
                               "reach; close that client, or end it if it does not respond, and "
                               "start again");
    }
    return std::unexpected("the website data in " + folder.string() +
                           " cannot be locked: " + std::generic_category().message(failure));
}

}  // namespace velto::platform::gtk
