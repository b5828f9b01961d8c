/*
 * Finds every regular file below the front-end directory, gives each one a key of "/" plus its
 * path relative to that directory, and sorts them by key. read_dist_files then loads their
 * contents in that order. The first error stops either step and is returned as text that names the
 * path.
 */
#include "asset_table/dist_tree.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace quillmere {
namespace {

std::string failure(const std::filesystem::path& path, const std::error_code& error) {
    return path.string() + ": " + error.message();
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::unexpected(path.string() + ": cannot be opened");
    }
    std::vector<std::uint8_t> contents;
    // The file is read in 64 KiB chunks. The last short chunk makes read() fail but still leaves
    // gcount() above zero, so it is appended before the loop ends.
    std::array<char, 1 << 16> chunk{};
    while (stream.read(chunk.data(), chunk.size()) || stream.gcount() > 0) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.data());
        contents.insert(contents.end(), bytes, bytes + stream.gcount());
    }
    // eof and fail are expected after the last chunk, so only bad() counts as a read error.
    if (stream.bad()) {
        return std::unexpected(path.string() + ": cannot be read");
    }
    return contents;
}

}  // namespace

std::expected<std::vector<DistFile>, std::string> list_dist_files(
    const std::filesystem::path& directory) {
    std::error_code error;
    // is_directory also returns false when the check itself fails, so a missing path is reported
    // as not a directory.
    if (!std::filesystem::is_directory(directory, error)) {
        return std::unexpected(directory.string() + ": not a directory");
    }
    std::vector<DistFile> files;
    std::filesystem::recursive_directory_iterator walk(directory, error);
    // An error from construction or from increment ends the walk and is reported below with the
    // directory's path.
    for (; !error && walk != std::filesystem::recursive_directory_iterator();
         walk.increment(error)) {
        // directory_entry::is_regular_file follows symbolic links, so a link to a file is listed
        // under the link's own path.
        if (!walk->is_regular_file(error)) {
            continue;
        }
        // For example, "dist/css/app.css" below "dist" gives "/css/app.css". generic_string uses
        // "/" on every platform, so keys do not depend on the system.
        const std::filesystem::path relative = walk->path().lexically_relative(directory);
        files.push_back({"/" + relative.generic_string(), walk->path()});
    }
    if (error) {
        return std::unexpected(failure(directory, error));
    }
    // std::string comparison is by character value, so "/Z.js" sorts before "/a.js".
    std::ranges::sort(files, {}, &DistFile::key);
    return files;
}

std::expected<std::vector<AssetFile>, std::string> read_dist_files(
    std::span<const DistFile> files) {
    std::vector<AssetFile> contents;
    contents.reserve(files.size());
    for (const DistFile& file : files) {
        auto bytes = read_file(file.path);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        // The key is copied from the listing, and the file's bytes are moved in.
        contents.push_back({file.key, std::move(*bytes)});
    }
    return contents;
}

}  // namespace quillmere
