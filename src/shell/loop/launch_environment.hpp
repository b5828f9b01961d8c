// The program's argument list, read once at start; the program itself takes no options.
#pragma once

#include <string>
#include <vector>

namespace velto {

struct LaunchEnvironment {
    std::vector<std::string> arguments;
};

LaunchEnvironment capture_environment();

}  // namespace velto
