/*
 * Checks guess_mime_type on byte and name pairs. Signatures the detector knows decide the type,
 * except for .svg names. Text formats go by the extension, compared case-sensitively. Anything
 * unknown, without an extension, or too short for its signature falls back to the name, down to
 * "text/html". Also checks that detect_content_type finds nothing in text.
 */
#include "context/assets/mime_type.hpp"

#include <gtest/gtest.h>

#include <string>

#include "context/assets/content_detector.hpp"

namespace quillmere {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

using namespace std::string_literals;

struct Case {
    std::string bytes;
    std::string name;
    std::string_view type;
};

// Prints the name and expected type so a failing case can be identified.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name << " " << c.type;
}

class GuessMimeTypeTest : public testing::TestWithParam<Case> {};

TEST_P(GuessMimeTypeTest, PicksTheType) {
    EXPECT_EQ(guess_mime_type(bytes_of(GetParam().bytes), GetParam().name), GetParam().type);
}

// The s suffix keeps the embedded zero bytes, which a plain literal would cut off at the first
// one.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;

// "LEGACY.JS", ".js.map", a name ending in a dot and an empty name all give "text/html". This
// shows only the final extension counts, and it must match in its exact case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuessMimeTypeTest,
    testing::Values(
        // Content the detector knows wins over the name...
        Case{kPng, "images/icon.png", "image/png"}, Case{kPng, "notes.txt", "image/png"},
        Case{"\xFF\xD8\xFF\xE0"s, "photo", "image/jpeg"}, Case{"GIF89a..", "a.gif", "image/gif"},
        Case{"RIFF\x1e\0\0\0WEBPVP8L"s, "images/a.webp", "image/webp"},
        Case{"\0\0\1\0\1\0"s, "favicon.ico", "image/vnd.microsoft.icon"},
        Case{"ID3\x04\0"s, "sounds/ring.mp3", "audio/mpeg"},
        Case{"\xFF\xFB\x90\x64"s, "sounds/chat.mp3", "audio/mpeg"},
        Case{"\xFF\xF3\x40\xC4"s, "sounds/call.mp3", "audio/mpeg"},
        Case{"\0\0\0\x18"
             "ftypmp42"s,
             "clip.mp4", "video/mp4"},
        Case{"wOF2\0\1"s, "font.woff2", "font/woff2"}, Case{"wOFF\0\1"s, "font.woff", "font/woff"},
        Case{"%PDF-1.7", "doc", "application/pdf"},
        Case{"\x1F\x8B\x08"s, "x.gz", "application/gzip"},
        Case{"PK\x03\x04"s, "x.zip", "application/zip"},
        // ...except for SVG names, which always go by the name.
        Case{kPng, "images/logo.svg", "image/svg+xml"},
        Case{"<svg/>", "images/empty state.svg", "image/svg+xml"},
        // Text is never guessed from content: the name decides, letter case included.
        Case{"body{}", "assets/index.css", "text/css"}, Case{"x", "a.less", "text/css"},
        Case{"x", "a.sass", "text/css"}, Case{"x", "a.styl", "text/css"},
        Case{"a,b", "a.csv", "text/csv"}, Case{"<p>", "index.html", "text/html"},
        Case{"x", "favicon.ico", "image/vnd.microsoft.icon"},
        Case{"let a;", "assets/index-3f9a1c2b.js", "text/javascript"},
        Case{"let a;", "worker.mjs", "text/javascript"},
        Case{"let a;", "assets/LEGACY.JS", "text/html"},
        Case{"{}", "manifest.json", "application/json"},
        Case{"{}", "data.jsonld", "application/ld+json"}, Case{"x", "clip.mp4", "video/mp4"},
        Case{"{\\rtf", "a.rtf", "application/rtf"}, Case{"x", "a.bin", "application/octet-stream"},
        Case{"User-agent: *", "robots.txt", "text/plain"},
        Case{"{}", "assets/index-3f9a1c2b.js.map", "text/html"},
        Case{"{}", ".well-known/site-association", "text/html"},
        Case{"<p>", "privacy", "text/html"}, Case{"", "", "text/html"},
        Case{"", "archive.", "text/html"},
        // Too short to be what it starts like.
        Case{"\x89PNG"s, "a.txt", "text/plain"}, Case{"RIFF\0\0\0\0WEB"s, "a.css", "text/css"}));

// HTML, JSON, script and empty input give no type, so content never overrides the name for text.
TEST(ContentDetectorTest, LeavesTextAlone) {
    for (const std::string_view text : {"<!doctype html>", "{\"a\":1}", "const a = 1;", ""}) {
        EXPECT_EQ(detect_content_type(bytes_of(text)), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace quillmere
