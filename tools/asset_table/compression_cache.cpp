/*
 * Keeps compressed streams in one directory, one file per key, named by the key's hex digest plus
 * ".br". key_of hashes the settings text and the contents with libsodium's generic hash. find and
 * store record every key they use under a mutex. remove_unused, called after a build's finds and
 * stores, deletes every other file in the directory.
 */
#include "asset_table/compression_cache.hpp"

#include <sodium.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace quillmere {
namespace {

constexpr std::string_view kSuffix = ".br";

// Writes two lower-case digits per byte, high nibble first, so 0x3C gives "3c".
std::string hex(std::span<const unsigned char> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// Unique per process and call, so that two writers of one entry never share a partial file.
std::string partial_name(const std::string& key) {
    // The process id separates concurrent builds, and the atomic counter separates calls within
    // one process.
    static std::atomic<unsigned> counter{0};
    return key + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".partial";
}

}  // namespace

CompressionCache::CompressionCache(std::filesystem::path directory)
    : directory_(std::move(directory)) {
    // libsodium must be initialised before its hash functions are used. A negative result means
    // failure, while 1 only means it was already initialised.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    // This overload throws on failure, so a directory that cannot be created ends construction
    // with an exception.
    std::filesystem::create_directories(directory_);
}

std::string CompressionCache::key_of(std::string_view settings,
                                     std::span<const std::uint8_t> contents) {
    // The digest has libsodium's default generic-hash length, so the hex key has twice that many
    // characters.
    std::array<unsigned char, crypto_generichash_BYTES> digest{};
    crypto_generichash_state state;
    // No key is passed, so the same settings and contents give the same digest in every build.
    crypto_generichash_init(&state, nullptr, 0, digest.size());
    // For example, settings "a" with contents beginning "b" hash as "a\0b…", while settings "ab"
    // hash as "ab\0…", so the two inputs cannot collide.
    const std::string ended = std::string(settings) + '\0';  // so no contents extend it
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(ended.data()),
                              ended.size());
    crypto_generichash_update(&state, contents.data(), contents.size());
    crypto_generichash_final(&state, digest.data(), digest.size());
    return hex(digest);
}

std::optional<std::vector<std::uint8_t>> CompressionCache::find(const std::string& key) {
    std::ifstream stream(directory_ / (key + std::string(kSuffix)), std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), {}};
    // Reading to the end sets eof and fail as usual, so only bad(), a real read error, discards
    // the bytes.
    if (stream.bad()) {
        return std::nullopt;
    }
    // A key is marked as used only after its file was read whole.
    std::lock_guard lock(mutex_);
    used_.insert(key);
    return bytes;
}

// A failed write only costs the next build the compression; entries appear whole or not at
// all, since each is renamed into place.
void CompressionCache::store(const std::string& key, std::span<const std::uint8_t> stream) {
    // The bytes go first to a uniquely named partial file in the cache directory, so the rename
    // below stays within one directory.
    const std::filesystem::path partial = directory_ / partial_name(key);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(stream.data()),
                  static_cast<std::streamsize>(stream.size()));
        // A failed write removes the partial file and records nothing. The caller keeps its stream
        // either way.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, directory_ / (key + std::string(kSuffix)), error);
    if (error) {
        // The error variable is reused for the removal of the partial file, and the key is not
        // recorded as used.
        std::filesystem::remove(partial, error);
        return;
    }
    std::lock_guard lock(mutex_);
    used_.insert(key);
}

// The lock is held for the whole sweep. For example, "3c….br" is kept only if "3c…" was found or
// stored in this run, while a leftover ".partial" file or any other name is removed.
void CompressionCache::remove_unused() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
        const std::string name = entry.path().filename().string();
        const bool kept =
            name.ends_with(kSuffix) && used_.contains(name.substr(0, name.size() - kSuffix.size()));
        if (!kept) {
            std::error_code ignored;
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

}  // namespace quillmere
