// Files the tested programs write: reports, logs, records of what they were sent.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace velto::e2e {

// The file's bytes; empty when it is missing or cannot be read.
std::string read_file(const std::filesystem::path& path);

// Waits until the file is there and not empty.
bool wait_for_file(const std::filesystem::path& path, std::chrono::milliseconds limit);

}  // namespace velto::e2e
