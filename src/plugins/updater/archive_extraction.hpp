// Unpacks a gzip-compressed tar of the application into a directory of our own, dropping
// every entry's first path component. Entries that would land outside the directory are
// refused: absolute paths, "..", links that point outside, devices, FIFOs and sockets.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace velto {

// Permission bits are masked to 0777, times kept, owners and extended attributes not applied.
// A write the system refuses fails with its text, "{description} (os error {number})".
std::expected<void, std::string> extract_update_archive(std::span<const std::uint8_t> archive,
                                                        const std::filesystem::path& into);

}  // namespace velto
