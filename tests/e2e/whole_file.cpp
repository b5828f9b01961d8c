/*
 * Writes the text to path plus ".part", closes it, then renames it over path, so a polling reader
 * sees no file or all of it.
 */
#include "whole_file.hpp"

#include <fstream>

namespace velto::e2e {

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
