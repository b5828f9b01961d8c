/*
 * Reading, polling for and whole-file writing of the files that tested programs and tests
 * exchange.
 */
#include "test_files.hpp"

#include <fstream>
#include <sstream>

#include "wait_until.hpp"

namespace velto::e2e {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit) {
    // Rereads the whole file on each poll; a missing file reads as empty, so it counts as not yet
    // there.
    return wait_until([&] { return !read_file(path).empty(); }, limit);
}

void write_whole_file(const std::filesystem::path& path, std::string_view text) {
    auto part = path;
    part += ".part";
    {
        std::ofstream stream(part, std::ios::binary);
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::filesystem::rename(part, path);
}

}  // namespace velto::e2e
