// quillmere_asset_tool DIST_DIR OUTPUT_SOURCE OUTPUT_BLOB: compresses the front-end directory
// into the asset table the program is linked with.
#include <cstdlib>
#include <exception>
#include <iostream>

#include "asset_table/generate_asset_table.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: quillmere_asset_tool DIST_DIR OUTPUT_SOURCE OUTPUT_BLOB\n";
        return EXIT_FAILURE;
    }
    try {
        const auto summary = quillmere::generate_asset_table(argv[1], argv[2], argv[3]);
        if (!summary) {
            std::cerr << "quillmere_asset_tool: " << summary.error() << "\n";
            return EXIT_FAILURE;
        }
        std::cout << "asset table: " << summary->files << " files, " << summary->uncompressed_bytes
                  << " bytes, " << summary->compressed_bytes << " compressed, "
                  << summary->script_hashes << " script hashes\n";
    } catch (const std::exception& error) {
        std::cerr << "quillmere_asset_tool: " << error.what() << "\n";
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
