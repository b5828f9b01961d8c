// The processes of this machine as /proc lists them, for finding what a test left running.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace velto::e2e {

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    std::string name;  // the command name, as the kernel shortens it
};

// Every process that still runs: an ended one waiting to be reaped holds no file and is left
// out.
std::vector<ProcessEntry> running_processes();

// The environment the process started with, entries ended by NUL; empty when unreadable.
std::string environment_of(pid_t pid);

// Whether the process started with `entry` ("NAME=value") in its environment; false when its
// environment cannot be read.
bool environment_holds(pid_t pid, std::string_view entry);

}  // namespace velto::e2e
