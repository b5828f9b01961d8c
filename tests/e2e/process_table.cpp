/*
 * Lists live processes by reading the stat file of each numeric /proc entry, and reads a process's
 * environ file to look up a single NAME=value entry.
 */
#include "process_table.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "test_files.hpp"

namespace velto::e2e {
namespace {

// The name field of /proc/<pid>/stat may hold any byte, a ')' too: the fields after it
// follow its last ')'.
std::optional<ProcessEntry> read_entry(pid_t pid) {
    const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto name_start = stat.find('(');
    const auto name_end = stat.rfind(')');
    // Without both parentheses, in order, the text is no stat line and the process is skipped.
    if (name_start == std::string::npos || name_end == std::string::npos || name_end < name_start) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    char state = 0;
    ProcessEntry entry{.pid = pid, .name = stat.substr(name_start + 1, name_end - name_start - 1)};
    // State, parent pid and process group follow the name in that order. For example, "12 (a) b) S
    // 1 12 …" gives the name "a) b", state 'S', parent 1 and group 12.
    fields >> state >> entry.parent >> entry.group;
    // A short or unparsable line fails the stream and is skipped as well.
    if (!fields || state == 'Z' || state == 'X') {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

std::vector<ProcessEntry> running_processes() {
    std::vector<ProcessEntry> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
        const auto name = item.path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, ::isdigit)) {
            continue;
        }
        if (auto entry = read_entry(static_cast<pid_t>(std::stol(name)))) {
            found.push_back(std::move(*entry));
        }
    }
    return found;
}

std::string environment_of(pid_t pid) {
    return read_file("/proc/" + std::to_string(pid) + "/environ");
}

bool environment_holds(pid_t pid, std::string_view entry) {
    const auto environment = environment_of(pid);
    std::string_view rest = environment;
    while (!rest.empty()) {
        // find gives npos for a last entry that has no trailing NUL; min clamps it to the end, so
        // the whole remainder is compared.
        const auto end = std::min(rest.find('\0'), rest.size());
        if (rest.substr(0, end) == entry) {
            return true;
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

}  // namespace velto::e2e
