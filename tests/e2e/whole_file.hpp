// Files the apps write for a test that polls for them: the reader sees no file or all of it.
#pragma once

#include <filesystem>
#include <string_view>

namespace velto::e2e {

// Writes beside `path`, then renames over it.
void write_whole_file(const std::filesystem::path& path, std::string_view text);

}  // namespace velto::e2e
