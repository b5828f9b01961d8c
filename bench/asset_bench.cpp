// Asset table: lookup cost, serving against plain Brotli decoding, and the build step on a
// tree the size of the real web client (556 files, about 37 MB).
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "asset_table/built_asset_table.hpp"
#include "asset_table/generate_asset_table.hpp"
#include "context/assets/asset_request.hpp"

namespace {

namespace fs = std::filesystem;
using quillmere::AssetFile;
using quillmere::BuiltAssetTable;

// The tree that client_like_files builds is padded to exactly this many files, and its last file
// is sized so that the total comes to this many bytes.
constexpr std::size_t kClientFiles = 556;
constexpr std::size_t kClientBytes = 37'120'511;

// Script-like text: keywords, punctuation and identifiers that repeat as in minified code.
std::vector<std::uint8_t> script_text(std::size_t size, std::mt19937& random) {
    // These are 32 words, and pick draws from 0 to 72. So 32 of the 73 outcomes give a word, and
    // 41 give an identifier from "v0" to "v3999", which makes about 56% of the tokens identifiers.
    static const std::vector<std::string> words{
        "function", "return", "const", "let",   "this",   "=>",    "(",     ")",
        "{",        "}",      ";",     ",",     ".",      "=",     "===",   "&&",
        "||",       "?",      ":",     "null",  "true",   "false", "await", "async",
        "document", "window", "props", "state", "length", "push",  "map",   "filter"};
    std::vector<std::uint8_t> text;
    // No token is longer than 8 characters, so the last insert overshoots `size` by fewer than 32
    // bytes and the buffer never reallocates.
    text.reserve(size + 32);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() + 40);
    while (text.size() < size) {
        const std::size_t choice = pick(random);
        const std::string word =
            choice < words.size() ? words[choice] : "v" + std::to_string(random() % 4000);
        text.insert(text.end(), word.begin(), word.end());
    }
    // This trims the last token's overshoot, so the result always holds exactly `size` bytes.
    text.resize(size);
    return text;
}

// Each byte is the low byte of one generator output, which gives data that Brotli cannot shrink.
std::vector<std::uint8_t> random_bytes(std::size_t size, std::mt19937& random) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// The web client's mix: script chunks and their maps, images and sounds that do not
// compress, and a few small text files.
std::vector<AssetFile> client_like_files() {
    // The fixed seed makes every call yield the same names and contents within a build, so
    // lookup_table and ClientTree see the same tree.
    std::mt19937 random(2024);
    std::vector<AssetFile> files;
    const auto add = [&](std::string key, std::vector<std::uint8_t> contents) {
        files.push_back({std::move(key), std::move(contents)});
    };
    // These 223 chunks and their maps make 446 files of 148,000 bytes per pair, or 33,004,000
    // bytes in all.
    for (int i = 0; i < 223; ++i) {
        add("/assets/chunk-" + std::to_string(i) + ".js", script_text(60'000, random));
        add("/assets/chunk-" + std::to_string(i) + ".js.map", script_text(88'000, random));
    }
    // The 100 images add 2,400,000 bytes, which brings the count to 546 files.
    for (int i = 0; i < 100; ++i) {
        add("/images/image-" + std::to_string(i) + ".png", random_bytes(24'000, random));
    }
    // Nine 2,000-byte text files bring the count to 555. Their names take the running count, so
    // they run from file-546 to file-554.
    while (files.size() < kClientFiles - 1) {
        add("/misc/file-" + std::to_string(files.size()) + ".txt", script_text(2'000, random));
    }
    std::size_t total = 0;
    for (const AssetFile& file : files) {
        total += file.contents.size();
    }
    // The 556th file takes the rest: 37,120,511 − 35,422,000 = 1,698,511 bytes. If the others
    // already reached the target, it gets a single byte.
    add("/index.html", script_text(kClientBytes > total ? kClientBytes - total : 1, random));
    return files;
}

// The largest single file of a client's build is a script chunk of a few megabytes.
std::vector<std::uint8_t> largest_file() {
    // Seed 7 gives the same 3,000,000 bytes on every call, so the decode floor's buffer matches
    // what serving_table stored.
    std::mt19937 random(7);
    return script_text(3'000'000, random);
}

// This is built once, on the first call, as a function-local static. Only the keys matter here, so
// each file is cut to 16 bytes to keep the build short.
const BuiltAssetTable& lookup_table() {
    static const auto table = [] {
        std::vector<AssetFile> files = client_like_files();
        for (AssetFile& file : files) {
            file.contents.resize(16);  // the lookup does not touch the contents
        }
        return std::move(*BuiltAssetTable::build(std::move(files), 1));
    }();
    return *table;
}

// The table holds a tiny index page beside the 3 MB script, so serving measures decompression of
// one large entry.
const BuiltAssetTable& serving_table() {
    static const auto table = [] {
        std::vector<AssetFile> files{{"/index.html", {'<', 'p', '>'}},
                                     {"/assets/largest.js", largest_file()}};
        return std::move(*BuiltAssetTable::build(std::move(files)));
    }();
    return *table;
}

// The keys are copied before the timed loop. Each iteration looks up the next key in table order
// and wraps to the first, so consecutive hits land on different entries.
void BM_PerfectHashFindHit(benchmark::State& state) {
    const auto& map = lookup_table().table().files();
    std::vector<std::string> keys;
    for (const auto& entry : map.entries) {
        keys.emplace_back(entry.key);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillmere::perfect_hash_find(map, keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PerfectHashFindHit);

// A page path that is not in the table, so each lookup takes the miss path.
void BM_PerfectHashFindMiss(benchmark::State& state) {
    const auto& map = lookup_table().table().files();
    const std::string key = "/meetings/3f9a1c2b/join";
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillmere::perfect_hash_find(map, key));
    }
}
BENCHMARK(BM_PerfectHashFindMiss);

// `bytes` keeps the body size of the last response, and iterations × bytes gives the reported
// throughput.
void BM_ServeLargestFile(benchmark::State& state) {
    const BuiltAssetTable& table = serving_table();
    const quillmere::AssetRequest request{"velto://localhost/assets/largest.js", "GET", {}, {}};
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto response =
            quillmere::serve_asset_request(table, "https://app.quillmere.com", request);
        bytes = response.body.size();
        benchmark::DoNotOptimize(response.body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ServeLargestFile)->Unit(benchmark::kMillisecond);

// The same stream decoded in one call into a buffer of the right size: the floor.
void BM_PlainBrotliDecodeLargestFile(benchmark::State& state) {
    // The stored entry value is the compressed stream that serving decodes, so this decodes the
    // same bytes with no serving work around it.
    const auto* entry =
        quillmere::perfect_hash_find(serving_table().table().files(), "/assets/largest.js");
    const std::size_t size = largest_file().size();
    for (auto _ : state) {
        std::vector<std::uint8_t> output(size);
        std::size_t decoded = output.size();
        // The output buffer is exactly the original size, so a stream that decodes to more bytes
        // fails here and marks the run as an error.
        if (BrotliDecoderDecompress(entry->value.size(), entry->value.data(), &decoded,
                                    output.data()) != BROTLI_DECODER_RESULT_SUCCESS) {
            state.SkipWithError("the stream does not decode");
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlainBrotliDecodeLargestFile)->Unit(benchmark::kMillisecond);

// This writes the generated client tree under a temporary folder named by process id and removes
// the folder when destroyed. Copying is deleted so that only one object removes it.
class ClientTree {
  public:
    ClientTree() : root_(fs::temp_directory_path() / ("asset-bench-" + std::to_string(getpid()))) {
        // This clears anything left at that path before writing.
        fs::remove_all(root_);
        for (const AssetFile& file : client_like_files()) {
            // Keys begin with "/", and an absolute right operand would replace dist() in
            // operator/, so the slash is dropped.
            const fs::path path = dist() / file.key.substr(1);
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.contents.data()),
                       static_cast<std::streamsize>(file.contents.size()));
        }
    }
    ~ClientTree() { fs::remove_all(root_); }
    ClientTree(const ClientTree&) = delete;
    ClientTree& operator=(const ClientTree&) = delete;

    fs::path dist() const { return root_ / "dist"; }
    fs::path out(std::string_view name) const { return root_ / name; }

  private:
    fs::path root_;
};

// The whole build step: walk, read, compress on every core, hash, place and write out.
void BM_BuildStepClientSizedTree(benchmark::State& state) {
    // The tree is written once per argument, before the timed loop.
    const ClientTree tree;
    const int quality = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fs::remove(tree.out("table.cpp"));
        const auto summary = quillmere::generate_asset_table(
            tree.dist(), tree.out("table.cpp"), tree.out("table.bin"), {.quality = quality});
        // A failed build stops the run and reports the generator's message.
        if (!summary) {
            state.SkipWithError(summary.error().c_str());
            break;
        }
        state.counters["files"] = static_cast<double>(summary->files);
        state.counters["MB_in"] = static_cast<double>(summary->uncompressed_bytes) / 1e6;
        state.counters["MB_out"] = static_cast<double>(summary->compressed_bytes) / 1e6;
    }
}
// This runs once per quality setting. Real time is measured because compression runs on every
// core, and main-thread CPU time would miss that work.
BENCHMARK(BM_BuildStepClientSizedTree)
    ->Arg(quillmere::kTableQuality)
    ->Arg(quillmere::kBestQuality)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
