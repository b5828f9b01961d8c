// Gzip-compressed tar archives for install tests, hostile entries included.
#pragma once

#include <string>
#include <vector>

namespace velto::test {

struct ArchiveEntry {
    enum class Kind { file, folder, symlink, hardlink, fifo, device };
    std::string path;
    Kind kind = Kind::file;
    std::string content;  // a file's bytes, or the target of a link
    int mode = 0644;
};

std::string make_update_archive(const std::vector<ArchiveEntry>& entries);

}  // namespace velto::test
