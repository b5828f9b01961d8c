// Draws the application icons into a folder: an opaque rounded square with transparent
// corners, as PNG at 32, 128 and 256 pixels, and as ICNS and ICO files holding those PNGs.
// Run once by hand (target quillmere_draw_icons); its output in icons/ is committed.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Channels run from 0 to 1; channel() scales them to bytes.
struct Rgb {
    double red, green, blue;
};

// Each row's colour is blended from kTop at the top to kBottom at the bottom.
constexpr Rgb kTop{0.36, 0.45, 1.00};
constexpr Rgb kBottom{0.22, 0.29, 0.85};
constexpr double kCornerRadius = 0.225;  // of the side
constexpr int kSubsamples = 4;           // per axis, for smooth edges

// Whether a point of the unit square lies inside the rounded square.
bool inside_rounded_square(double x, double y) {
    // dx and dy are how far the point lies outside the band from r to 1 - r on each axis, so only
    // corners test against the circle: at (0, 0), dx = dy = 0.225, and 0.101 exceeds r² of 0.0506,
    // so it is outside.
    const double r = kCornerRadius;
    const double dx = std::max({r - x, x - (1 - r), 0.0});
    const double dy = std::max({r - y, y - (1 - r), 0.0});
    return dx * dx + dy * dy <= r * r;
}

double coverage(int column, int row, int side) {
    int hits = 0;
    for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
            // Samples sit at the centres of a 4 by 4 grid within the pixel: for side 32, column 0
            // and sx 0 give x = 0.125 / 32.
            const double x = (column + (sx + 0.5) / kSubsamples) / side;
            const double y = (row + (sy + 0.5) / kSubsamples) / side;
            hits += inside_rounded_square(x, y) ? 1 : 0;
        }
    }
    // With 16 samples, alpha takes one of 17 levels, from fully transparent to fully opaque.
    return static_cast<double>(hits) / (kSubsamples * kSubsamples);
}

std::uint8_t channel(double value) {
    // Out-of-range values are clamped first, so the cast never wraps; 0.5 rounds to 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

Bytes draw_rgba(int side) {
    Bytes pixels(static_cast<std::size_t>(side) * side * 4);
    for (int row = 0; row < side; ++row) {
        // Taken at the row's centre, so the end rows come close to kTop and kBottom without
        // reaching them exactly.
        const double t = (row + 0.5) / side;
        const Rgb colour{kTop.red + (kBottom.red - kTop.red) * t,
                         kTop.green + (kBottom.green - kTop.green) * t,
                         kTop.blue + (kBottom.blue - kTop.blue) * t};
        for (int column = 0; column < side; ++column) {
            // Rows are stored top to bottom, four bytes per pixel, matching PNG_FORMAT_RGBA with
            // the row stride of 0 that encode_png passes.
            auto* pixel = &pixels[(static_cast<std::size_t>(row) * side + column) * 4];
            pixel[0] = channel(colour.red);
            pixel[1] = channel(colour.green);
            pixel[2] = channel(colour.blue);
            pixel[3] = channel(coverage(column, row, side));
        }
    }
    return pixels;
}

Bytes encode_png(const Bytes& rgba, int side) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Called first with no buffer, libpng only reports the size it needs; the second call writes,
    // and the resize keeps the size it reports.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    Bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr)) {
        throw std::runtime_error(image.message);
    }
    png.resize(size);
    return png;
}

void append_u16_le(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void append_u32_le(Bytes& out, std::uint32_t value) {
    append_u16_le(out, value & 0xFFFF);
    append_u16_le(out, value >> 16);
}

void append_u32_be(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

struct SizedPng {
    int side;
    Bytes png;
};

// ICO with PNG-compressed entries; a side of 256 is written as 0.
Bytes build_ico(std::span<const SizedPng> images) {
    Bytes out;
    // Header: reserved zero, type 1 for an icon, then the count; the 16-byte entries follow, so
    // image data starts at 6 + 16 × count.
    append_u16_le(out, 0);
    append_u16_le(out, 1);
    append_u16_le(out, static_cast<std::uint32_t>(images.size()));
    auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const auto& image : images) {
        // The width and height bytes cannot hold 256, so 256 % 256 writes 0.
        out.push_back(static_cast<std::uint8_t>(image.side % 256));
        out.push_back(static_cast<std::uint8_t>(image.side % 256));
        out.push_back(0);  // no palette
        out.push_back(0);
        append_u16_le(out, 1);   // planes
        append_u16_le(out, 32);  // bits per pixel
        append_u32_le(out, static_cast<std::uint32_t>(image.png.size()));
        append_u32_le(out, offset);
        offset += static_cast<std::uint32_t>(image.png.size());
    }
    for (const auto& image : images) {
        out.insert(out.end(), image.png.begin(), image.png.end());
    }
    return out;
}

const char* icns_type(int side) {
    switch (side) {
        case 32:
            return "icp5";
        case 128:
            return "ic07";
        case 256:
            return "ic08";
        default:
            throw std::runtime_error("no ICNS type for side " + std::to_string(side));
    }
}

Bytes build_icns(std::span<const SizedPng> images) {
    Bytes body;
    for (const auto& image : images) {
        // Each chunk is a four-letter type, a big-endian length that includes its own 8-byte
        // header, then the PNG; icns_type throws for any side other than 32, 128 or 256.
        body.insert(body.end(), icns_type(image.side), icns_type(image.side) + 4);
        append_u32_be(body, static_cast<std::uint32_t>(8 + image.png.size()));
        body.insert(body.end(), image.png.begin(), image.png.end());
    }
    Bytes out{'i', 'c', 'n', 's'};
    // The file length likewise counts the 8-byte "icns" header.
    append_u32_be(out, static_cast<std::uint32_t>(8 + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The stream state also records a failed open, so both cases throw here.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on wrong usage and 1 on any failure while drawing or writing.
    if (argc != 2) {
        std::cerr << "usage: quillmere_draw_icons <icons folder>\n";
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        std::vector<SizedPng> images;
        // The order fixes the indices below: images[2] is the 256-pixel image, written as the
        // 128x128@2x file.
        for (const int side : {32, 128, 256}) {
            images.push_back({side, encode_png(draw_rgba(side), side)});
        }
        write_file(folder / "32x32.png", images[0].png);
        write_file(folder / "128x128.png", images[1].png);
        write_file(folder / "128x128@2x.png", images[2].png);
        write_file(folder / "icon.icns", build_icns(images));
        write_file(folder / "icon.ico", build_ico(images));
    } catch (const std::exception& error) {
        std::cerr << "quillmere_draw_icons: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
