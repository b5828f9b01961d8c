// quillmere_asset_tool DIST_DIR OUTPUT_SOURCE OUTPUT_BLOB [--cache=DIR] [--quality=N]:
// compresses the front-end directory into the asset table the program is linked with.
#include <charconv>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>

#include "asset_table/generate_asset_table.hpp"

namespace {

// The quality range shown matches the check in read_options, which allows 0 up to kBestQuality.
constexpr std::string_view kUsage =
    "usage: quillmere_asset_tool DIST_DIR OUTPUT_SOURCE OUTPUT_BLOB [--cache=DIR] "
    "[--quality=0..11]\n";

std::optional<quillmere::GenerateOptions> read_options(int argc, char** argv) {
    quillmere::GenerateOptions options;
    // Options start after the three positional paths, argv[1] to argv[3]. Any argument that is not
    // a known option makes the usage text print.
    for (int i = 4; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option.starts_with("--cache=")) {
            // The value starts after the 8 characters of "--cache=". An empty value leaves the
            // path empty, which means no cache is used.
            options.cache_directory = option.substr(8);
        } else if (option.starts_with("--quality=")) {
            const std::string_view number = option.substr(10);
            // The number starts after the 10 characters of "--quality=". from_chars must read the
            // whole value: "9x" stops at "x" and is refused, and "12" parses but lies outside 0 to
            // 11.
            const auto [end, error] =
                std::from_chars(number.data(), number.data() + number.size(), options.quality);
            if (error != std::errc() || end != number.data() + number.size() ||
                options.quality < 0 || options.quality > quillmere::kBestQuality) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // With fewer than three positional paths, the options are not read and the usage text is
    // printed.
    const auto options = argc >= 4 ? read_options(argc, argv) : std::nullopt;
    if (!options) {
        std::cerr << kUsage;
        return EXIT_FAILURE;
    }
    // Exceptions, such as the one the cache constructor throws when libsodium fails to initialise,
    // end the tool with a message and a failure status.
    try {
        const auto summary = quillmere::generate_asset_table(argv[1], argv[2], argv[3], *options);
        if (!summary) {
            std::cerr << "quillmere_asset_tool: " << summary.error() << "\n";
            return EXIT_FAILURE;
        }
        // The summary goes to standard output, and every failure goes to standard error.
        std::cout << "asset table: " << summary->files << " files, " << summary->uncompressed_bytes
                  << " bytes, " << summary->compressed_bytes << " compressed, "
                  << summary->script_hashes << " script hashes\n";
    } catch (const std::exception& error) {
        std::cerr << "quillmere_asset_tool: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
