// Starts a program detached from this process: the leader of a new session and process group
// without a controlling terminal, its standard streams on the null device, no descriptor of
// ours, every signal at its default and none blocked. Not waited for, and no zombie is left:
// an intermediate child starts it and is reaped at once, so the program is adopted by init.
#pragma once

#include <expected>
#include <string>
#include <vector>

namespace velto::platform::gtk {

// `arguments` is the argument vector; its first element is the program's absolute path, run
// as given with this process's environment, never through a shell. The error is the errno of
// the step that failed, up to and including the program's exec; EINVAL, before any step, for
// an empty vector or an argument holding a NUL (the program would get less than it).
std::expected<void, int> start_detached(const std::vector<std::string>& arguments);

}  // namespace velto::platform::gtk
