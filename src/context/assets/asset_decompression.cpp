/*
 * Decodes Brotli assets held wholly in memory. decode_brotli_stream drives one decoder instance
 * over windows of the input and appends each output chunk, and decompress_asset wraps it so that a
 * failed decode yields no bytes at all.
 */
#include "context/assets/asset_decompression.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quillmere {
namespace {

// Files are decoded through fixed buffers of this size, in and out.
constexpr std::size_t kBufferSize = 4096;

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

bool decode_brotli_stream(std::span<const std::uint8_t> compressed,
                          std::vector<std::uint8_t>& output) {
    // Default allocators are used, and the deleter destroys the instance on every return below.
    const Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder) {
        return false;
    }
    std::array<std::uint8_t, kBufferSize> chunk{};
    std::size_t consumed = 0;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
    while (result != BROTLI_DECODER_RESULT_SUCCESS && result != BROTLI_DECODER_RESULT_ERROR) {
        // A decoder that wants input when none is left means the stream is truncated; without this
        // check the loop would never end.
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && consumed == compressed.size()) {
            return false;  // the stream ends before its last block
        }
        // The input is already in memory, so a window of it serves as the input buffer.
        const std::size_t window = std::min(kBufferSize, compressed.size() - consumed);
        std::size_t available_in = window;
        const std::uint8_t* next_in = compressed.data() + consumed;
        std::size_t available_out = chunk.size();
        std::uint8_t* next_out = chunk.data();
        result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                               &available_out, &next_out, nullptr);
        // The decoder leaves unread bytes in available_in; e.g. a 4096-byte window with 96 left
        // over advances consumed by 4000.
        consumed += window - available_in;
        // next_out marks the end of this round's output, so only new bytes are appended.
        output.insert(output.end(), chunk.data(), next_out);
    }
    // Success with input still unconsumed means bytes trail the stream, which counts as failure.
    return result == BROTLI_DECODER_RESULT_SUCCESS && consumed == compressed.size();
}

std::optional<std::vector<std::uint8_t>> decompress_asset(
    std::span<const std::uint8_t> compressed) {
    std::vector<std::uint8_t> output;
    // The compressed length is only a first guess; the vector grows past it as needed.
    output.reserve(compressed.size());
    if (!decode_brotli_stream(compressed, output)) {
        return std::nullopt;
    }
    return output;
}

}  // namespace quillmere
