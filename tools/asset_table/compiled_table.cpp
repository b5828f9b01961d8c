/*
 * Turns the front-end files into a CompiledTable. The keys are placed by a perfect hash first, and
 * a duplicate key or a failed placement stops the build before any compression. The streams are
 * then made in parallel, through the cache when one is given, and stored in the layout's entry
 * order. The script hashes of the ".js" files are taken in the order the files were given.
 */
#include "asset_table/compiled_table.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <thread>

#include "asset_table/compression_cache.hpp"
#include "asset_table/perfect_hash_builder.hpp"
#include "asset_table/script_hash_text.hpp"

namespace quillmere {
namespace {

using Stream = std::expected<std::vector<std::uint8_t>, std::string>;

// Without a cache every call compresses. With a cache, a hit returns the stored bytes, and only a
// successful stream is stored, so a failure is tried again on the next build.
Stream stream_of(const AssetFile& file, const CompileSettings& settings) {
    if (!settings.cache) {
        return table_stream(file.key, file.contents, settings.quality);
    }
    const std::string key =
        CompressionCache::key_of(stream_settings_text(file.key, settings.quality), file.contents);
    if (auto cached = settings.cache->find(key)) {
        return std::move(*cached);
    }
    Stream made = table_stream(file.key, file.contents, settings.quality);
    if (made) {
        settings.cache->store(key, *made);
    }
    return made;
}

// Files are independent, so they are compressed side by side, largest first so that no big
// file is left to run alone at the end; the result keeps their order.
std::vector<Stream> streams_of(const std::vector<AssetFile>& files,
                               const CompileSettings& settings) {
    std::vector<std::size_t> by_size(files.size());
    std::iota(by_size.begin(), by_size.end(), std::size_t{0});
    // The sort is stable, so files of equal size keep their given order: sizes [10, 50, 10] give
    // the order [1, 0, 2].
    std::ranges::stable_sort(by_size, std::greater{},
                             [&](std::size_t i) { return files[i].contents.size(); });
    std::vector<Stream> streams(files.size());
    // Each worker claims the next position with an atomic post-increment, so each file is
    // compressed by exactly one thread. Each thread writes only its own element of `streams`, so
    // no lock is needed here.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < by_size.size(); k = next++) {
            streams[by_size[k]] = stream_of(files[by_size[k]], settings);
        }
    };
    // hardware_concurrency may return 0, so the lower bound is one. The upper bound is one more
    // than the file count so that it never falls below one: 8 hardware threads and 3 files give 4
    // workers, and the last of them finds nothing left to do.
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, files.size() + 1);
    {
        std::vector<std::jthread> threads;  // joined at the end of this block, before the return
        // The count starts at one because the calling thread runs `work` itself below.
        for (std::size_t i = 1; i < workers; ++i) {
            threads.emplace_back(work);
        }
        work();
    }
    return streams;
}

std::vector<std::string> script_hashes_of(const std::vector<AssetFile>& files) {
    std::vector<std::string> hashes;
    for (const AssetFile& file : files) {
        if (file.key.ends_with(".js")) {
            hashes.push_back(script_hash_text(file.contents));
        }
    }
    return hashes;
}

}  // namespace

// The text for a stored format leaves out the quality, which does not shape that stream, so
// changing the quality does not invalidate cached entries for images and other compressed formats.
std::string stream_settings_text(std::string_view key, int quality) {
    if (is_compressed_format(key)) {
        return "stored, window " + std::to_string(kAssetWindowBits);
    }
    return "brotli quality " + std::to_string(quality) + ", window " +
           std::to_string(kAssetWindowBits);
}

std::expected<CompiledTable, std::string> compile_asset_table(std::vector<AssetFile> files,
                                                              const CompileSettings& settings) {
    // These views point into the files' own keys. They are used only by build_perfect_hash, before
    // the loop below moves the keys out.
    std::vector<std::string_view> keys;
    for (const AssetFile& file : files) {
        keys.push_back(file.key);
    }
    std::expected<PerfectHashLayout, std::string> layout = build_perfect_hash(keys);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    // Every stream is made before any failure is checked. The failure reported is the first one in
    // entry order, prefixed with that file's key.
    std::vector<Stream> streams = streams_of(files, settings);
    CompiledTable table{
        layout->hash_key, std::move(layout->displacements), {}, {}, script_hashes_of(files)};
    // layout->order gives, for each entry, the index of the file placed there, so keys and streams
    // are pushed in entry order and stay aligned with each other.
    for (const std::size_t index : layout->order) {
        if (!streams[index]) {
            return std::unexpected(files[index].key + ": " + streams[index].error());
        }
        table.keys.push_back(std::move(files[index].key));
        table.streams.push_back(std::move(*streams[index]));
    }
    return table;
}

}  // namespace quillmere
