// Files the tested programs write: reports, logs, records of what they were sent.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace velto::e2e {

// The file's bytes; empty when it is missing or cannot be read.
std::string read_file(const std::filesystem::path& path);

// Waits until the file is there and not empty.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit);

// Writes beside `path`, then renames over it: a test polling for the file sees none of it or
// all of it.
void write_whole_file(const std::filesystem::path& path, std::string_view text);

}  // namespace velto::e2e
