// Starts one bench app process and reads the JSON report it writes to a file of ours.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

namespace bench {

// `app` with `arguments` (space-separated, ours) and the report's path last; null when the app
// failed, a discarded value when its report is not JSON. `name` keeps concurrent benches apart.
inline nlohmann::json run_bench_app(std::string_view app, const std::string& arguments,
                                    const std::string& name) {
    const auto report =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove(report);
    const std::string command =
        std::string(app) + " " + arguments + " " + report.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return nullptr;
    }
    std::ifstream file(report);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(report);
    return nlohmann::json::parse(text.str(), nullptr, false);
}

}  // namespace bench
