#include "asset_table/stored_stream.hpp"

#include <algorithm>

#include "asset_table/asset_compression.hpp"

namespace quillmere {
namespace {

// The format's bits are packed from the least significant end of each byte.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void write(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used_ == 0) {
                out_.push_back(0);
            }
            out_.back() = static_cast<std::uint8_t>(out_.back() | (((value >> i) & 1U) << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    // The rest of the current byte stays zero, as the format asks before stored bytes.
    void align() { used_ = 0; }

  private:
    std::vector<std::uint8_t>& out_;
    int used_ = 0;
};

constexpr std::size_t kMaxBlock = std::size_t{1} << 24;

// Length fields take 4, 5 or 6 nibbles; the shortest that fits is the only valid one.
int nibbles_for(std::size_t length) {
    const std::size_t stored = length - 1;
    return stored < (1U << 16) ? 4 : stored < (1U << 20) ? 5 : 6;
}

}  // namespace

std::vector<std::uint8_t> stored_brotli_stream(std::span<const std::uint8_t> contents) {
    static_assert(kAssetWindowBits > 17 && kAssetWindowBits <= 24);
    std::vector<std::uint8_t> out;
    out.reserve(contents.size() + contents.size() / kMaxBlock * 4 + 8);
    BitWriter bits(out);
    bits.write(1, 1);  // a window of 18 to 24 bits follows as 3 bits over 17
    bits.write(kAssetWindowBits - 17, 3);
    while (!contents.empty()) {
        const std::size_t length = std::min(contents.size(), kMaxBlock);
        const int nibbles = nibbles_for(length);
        bits.write(0, 1);  // not the last meta-block: only those may be stored
        bits.write(static_cast<std::uint32_t>(nibbles - 4), 2);
        bits.write(static_cast<std::uint32_t>(length - 1), nibbles * 4);
        bits.write(1, 1);  // uncompressed
        bits.align();
        out.insert(out.end(), contents.begin(), contents.begin() + static_cast<long>(length));
        contents = contents.subspan(length);
    }
    bits.write(1, 1);  // last meta-block, and empty
    bits.write(1, 1);
    return out;
}

}  // namespace quillmere
