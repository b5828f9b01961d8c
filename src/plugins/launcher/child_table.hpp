// The children the process launcher started, by process id, behind one lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>

#include "support/poisonable_lock.hpp"

namespace velto {

struct SpawnedChild {
    pid_t pid = 0;
    int stdin_fd = -1;  // owned by the table
};

class ChildTable {
  public:
    ChildTable() = default;
    ~ChildTable();
    ChildTable(const ChildTable&) = delete;
    ChildTable& operator=(const ChildTable&) = delete;

    void insert(SpawnedChild child);
    // Writes all of `bytes` to the child's standard input; nothing when no child has that id.
    std::expected<void, std::string> write_stdin(std::uint32_t pid,
                                                 std::span<const std::uint8_t> bytes);
    // Removes the child and kills it; nothing when no child has that id.
    void kill(std::uint32_t pid);
    // Ends every child, as the program exits.
    void kill_all();

  private:
    using Children = std::map<std::uint32_t, SpawnedChild>;
    PoisonableLock<Children> children_{"poisoned child table"};
};

}  // namespace velto
