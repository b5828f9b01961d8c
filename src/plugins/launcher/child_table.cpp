/*
 * Keeps spawned children keyed by pid inside a PoisonableLock, and each operation holds the lock
 * for its whole run. Ending a child sends SIGKILL and closes its standard input, which the table
 * owns. kill removes one entry, while kill_all ends and clears every entry, also at destruction.
 */
#include "plugins/launcher/child_table.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velto {
namespace {

void end(const SpawnedChild& child) {
    ::kill(child.pid, SIGKILL);
    if (child.stdin_fd >= 0) {
        close(child.stdin_fd);
    }
}

}  // namespace

ChildTable::~ChildTable() {
    // Nothing is ended when is_poisoned reports true, so the destructor never locks a table left
    // broken by an earlier failure.
    if (!children_.is_poisoned()) {
        kill_all();
    }
}

void ChildTable::insert(SpawnedChild child) {
    auto children = children_.lock();
    (*children)[static_cast<std::uint32_t>(child.pid)] = child;
}

std::expected<void, std::string> ChildTable::write_stdin(std::uint32_t pid,
                                                         std::span<const std::uint8_t> bytes) {
    auto children = children_.lock();
    const auto found = children->find(pid);
    if (found == children->end()) {
        return {};
    }
    // Loops until every byte is written: a short write advances the span by the count written,
    // EINTR retries, and any other error returns the strerror text.
    while (!bytes.empty()) {
        const ssize_t written = write(found->second.stdin_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return std::unexpected(std::string(std::strerror(errno)));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

void ChildTable::kill(std::uint32_t pid) {
    auto children = children_.lock();
    const auto found = children->find(pid);
    if (found == children->end()) {
        return;
    }
    end(found->second);
    children->erase(found);
}

void ChildTable::kill_all() {
    auto children = children_.lock();
    for (const auto& [pid, child] : *children) {
        end(child);
    }
    children->clear();
}

}  // namespace velto
