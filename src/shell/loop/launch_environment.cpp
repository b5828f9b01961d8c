#include "shell/loop/launch_environment.hpp"

#include <fstream>
#include <iterator>

namespace velto {

LaunchEnvironment capture_environment() {
    // The entry does not pass argv on; the kernel keeps it, NUL-separated.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    LaunchEnvironment environment;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\0', start);
        const auto stop = end == std::string::npos ? text.size() : end;
        environment.arguments.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return environment;
}

}  // namespace velto
