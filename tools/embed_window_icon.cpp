// Build step: reads a 32 by 32 PNG and writes a C++ source holding its RGBA bytes as the
// default window icon, so nothing is read from disk at run time.
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr unsigned kSide = 32;

std::vector<std::uint8_t> read_rgba(const char* path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        throw std::runtime_error(std::string(path) + ": " + image.message);
    }
    if (image.width != kSide || image.height != kSide) {
        png_image_free(&image);
        throw std::runtime_error(std::string(path) + ": expected 32 by 32 pixels, found " +
                                 std::to_string(image.width) + " by " +
                                 std::to_string(image.height));
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        throw std::runtime_error(std::string(path) + ": " + image.message);
    }
    return pixels;
}

std::string render_source(const std::vector<std::uint8_t>& pixels) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out =
        "// Generated from icons/32x32.png by tools/embed_window_icon.cpp; do not edit.\n"
        "#include \"context/default_window_icon_pixels.hpp\"\n\n"
        "namespace quillmere {\n\n"
        "const std::array<std::uint8_t, kDefaultWindowIconSide * kDefaultWindowIconSide * 4>\n"
        "    kDefaultWindowIconPixels = {\n";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        out += i % 16 == 0 ? "        " : " ";
        out += "0x";
        out += kHex[pixels[i] >> 4];
        out += kHex[pixels[i] & 0xF];
        out += ',';
        if (i % 16 == 15) {
            out += '\n';
        }
    }
    out += "};\n\n}  // namespace quillmere\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quillmere_embed_window_icon <32x32.png> <output.cpp>\n";
        return 2;
    }
    try {
        const auto source = render_source(read_rgba(argv[1]));
        std::ofstream file(argv[2], std::ios::trunc);
        file << source;
        if (!file) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& error) {
        std::cerr << "quillmere_embed_window_icon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
