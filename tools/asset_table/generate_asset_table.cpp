/*
 * Runs the whole build step. It lists and reads the front-end files, adds up their sizes, and
 * compiles the table, using a compression cache when a directory is given. It then renders the
 * blob and the source, and writes each of them only when its contents changed. The cache is pruned
 * last, so a build that fails at any earlier step leaves every cached entry in place.
 */
#include "asset_table/generate_asset_table.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <span>

#include "asset_table/compiled_table.hpp"
#include "asset_table/compression_cache.hpp"
#include "asset_table/dist_tree.hpp"
#include "asset_table/table_source.hpp"

namespace quillmere {
namespace {

// A file that is missing or cannot be opened counts as different, so it gets written. Otherwise
// the whole file is compared with the new bytes.
bool same_contents(const std::filesystem::path& path, std::span<const char> contents) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return false;
    }
    const std::string existing(std::istreambuf_iterator<char>(stream), {});
    return std::equal(existing.begin(), existing.end(), contents.begin(), contents.end());
}

// Written beside the target and renamed over it, so a failed build leaves no half file.
std::expected<void, std::string> write_if_changed(const std::filesystem::path& path,
                                                  std::span<const char> contents) {
    // Skipping an unchanged file keeps its modification time, which is what stops downstream
    // rebuilds.
    if (same_contents(path, contents)) {
        return {};
    }
    // The partial file sits beside the target, in the same directory, because a rename only works
    // within one file system.
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
        stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!stream.flush()) {
            return std::unexpected(partial.string() + ": cannot be written");
        }
    }
    std::error_code error;
    // The rename replaces any existing target with the complete new file.
    std::filesystem::rename(partial, path, error);
    if (error) {
        return std::unexpected(path.string() + ": " + error.message());
    }
    return {};
}

// Reinterprets the bytes in place, with no copy, for the char-based writer.
std::span<const char> as_chars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::expected<AssetTableSummary, std::string> generate_asset_table(
    const std::filesystem::path& dist_directory, const std::filesystem::path& source_path,
    const std::filesystem::path& blob_path, const GenerateOptions& options) {
    auto listed = list_dist_files(dist_directory);
    if (!listed) {
        return std::unexpected(listed.error());
    }
    auto files = read_dist_files(*listed);
    if (!files) {
        return std::unexpected(files.error());
    }
    // The file count and the uncompressed total are taken here, because compile_asset_table below
    // takes the files by move.
    AssetTableSummary summary{files->size(), 0, 0, 0};
    for (const AssetFile& file : *files) {
        summary.uncompressed_bytes += file.contents.size();
    }
    std::optional<CompressionCache> cache;
    if (!options.cache_directory.empty()) {
        // Constructing the cache can throw, for example when the directory cannot be created. main
        // catches that exception.
        cache.emplace(options.cache_directory);
    }
    auto table = compile_asset_table(
        std::move(*files), {.quality = options.quality, .cache = cache ? &*cache : nullptr});
    if (!table) {
        return std::unexpected(table.error());
    }
    const std::vector<std::uint8_t> blob = render_table_blob(*table);
    // The source is rendered with the blob's absolute path.
    auto source = render_table_source(*table, std::filesystem::absolute(blob_path));
    if (!source) {
        return std::unexpected(source.error());
    }
    // The compressed total is the size of the whole blob as rendered.
    summary.compressed_bytes = blob.size();
    summary.script_hashes = table->script_hashes.size();
    // The blob is written before the source. If the source write fails, the new blob stays on
    // disk.
    if (auto written = write_if_changed(blob_path, as_chars(blob)); !written) {
        return std::unexpected(written.error());
    }
    if (auto written = write_if_changed(source_path, *source); !written) {
        return std::unexpected(written.error());
    }
    // Pruning happens only after both outputs were written, so a failed build never deletes
    // entries that the next build could use.
    if (cache) {
        cache->remove_unused();
    }
    return summary;
}

}  // namespace quillmere
