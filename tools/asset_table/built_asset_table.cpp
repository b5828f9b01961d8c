#include "asset_table/built_asset_table.hpp"

#include <algorithm>
#include <atomic>
#include <functional>
#include <numeric>
#include <thread>

#include "asset_table/perfect_hash_builder.hpp"
#include "asset_table/script_hash_text.hpp"

namespace quillmere {
namespace {

using Stream = std::expected<std::vector<std::uint8_t>, std::string>;

// Files are independent, so they are compressed side by side, largest first so that no big
// file is left to run alone at the end; the result keeps their order.
std::vector<Stream> compress_all(const std::vector<AssetFile>& files, int quality) {
    std::vector<std::size_t> by_size(files.size());
    std::iota(by_size.begin(), by_size.end(), std::size_t{0});
    std::ranges::stable_sort(by_size, std::greater{},
                             [&](std::size_t i) { return files[i].contents.size(); });
    std::vector<Stream> streams(files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < by_size.size(); k = next++) {
            streams[by_size[k]] = compress_asset(files[by_size[k]].contents, quality);
        }
    };
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, files.size() + 1);
    {
        std::vector<std::jthread> threads;  // joined at the end of this block, before the return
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

std::expected<std::unique_ptr<BuiltAssetTable>, std::string> BuiltAssetTable::build(
    std::vector<AssetFile> files, int quality) {
    std::vector<std::string_view> keys;
    for (const AssetFile& file : files) {
        keys.push_back(file.key);
    }
    std::expected<PerfectHashLayout, std::string> layout = build_perfect_hash(keys);
    if (!layout) {
        return std::unexpected(layout.error());
    }
    std::vector<Stream> streams = compress_all(files, quality);
    Parts parts{
        layout->hash_key, std::move(layout->displacements), {}, {}, script_hashes_of(files)};
    for (const std::size_t index : layout->order) {
        if (!streams[index]) {
            return std::unexpected(files[index].key + ": " + streams[index].error());
        }
        parts.keys.push_back(std::move(files[index].key));
        parts.streams.push_back(std::move(*streams[index]));
    }
    return std::unique_ptr<BuiltAssetTable>(new BuiltAssetTable(std::move(parts)));
}

BuiltAssetTable::BuiltAssetTable(Parts parts)
    : parts_(std::move(parts)),
      entries_(make_entries()),
      script_hashes_(make_script_hashes()),
      table_(make_table()) {}

std::vector<AssetEntry> BuiltAssetTable::make_entries() const {
    std::vector<AssetEntry> entries;
    for (std::size_t i = 0; i < parts_.keys.size(); ++i) {
        entries.push_back({parts_.keys[i], parts_.streams[i]});
    }
    return entries;
}

std::vector<ScriptHash> BuiltAssetTable::make_script_hashes() const {
    std::vector<ScriptHash> hashes;
    for (const std::string& text : parts_.script_hashes) {
        hashes.push_back({ScriptHashKind::script, text});
    }
    return hashes;
}

AssetTable BuiltAssetTable::make_table() const {
    return AssetTable({parts_.hash_key, parts_.displacements, entries_}, script_hashes_,
                      {parts_.hash_key, {}, {}});
}

}  // namespace quillmere
