/*
 * Reads one HTTP/1.x request from a ConnectionStream. read_request collects bytes until the blank
 * line, parse_head splits the request line and header fields, content_length reads the body size,
 * and the body is then read to exactly that many bytes. TestRequest keeps headers in arrival
 * order, duplicates included, and looks them up by name ignoring case.
 */
#include "test_request.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace velto::test {

namespace {

// The head is refused once more than 64 KiB are buffered without a blank line.
constexpr std::size_t kMaxHead = 64 * 1024;

// Case-insensitive ASCII comparison; strings of different length never match.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Strips spaces and tabs from both ends: "  text/html \t" becomes "text/html", and an all-blank
// value becomes empty.
std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// The request line and header fields; `head` ends with the last field's line break.
std::optional<TestRequest> parse_head(std::string_view head) {
    TestRequest request;
    const auto line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    // The request line needs two spaces: "GET /a HTTP/1.1" gives method GET and target /a. The
    // version is not checked.
    const auto first_space = line.find(' ');
    const auto second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos) {
        return std::nullopt;
    }
    request.line = std::string(line);
    request.method = std::string(line.substr(0, first_space));
    request.target = std::string(line.substr(first_space + 1, second_space - first_space - 1));
    std::size_t position = line_end + 2;
    while (position < head.size()) {
        const auto end = head.find("\r\n", position);
        const std::string_view field = head.substr(position, end - position);
        const auto colon = field.find(':');
        // Field lines without a colon are skipped. Names keep their case and values are trimmed.
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(field.substr(0, colon)),
                                         trim(field.substr(colon + 1)));
        }
        if (end == std::string_view::npos) {
            break;
        }
        position = end + 2;
    }
    return request;
}

std::optional<std::size_t> content_length(const TestRequest& request) {
    // No Content-Length means a body of 0 bytes. Anything but plain digits, such as "-1" or "12a",
    // makes the request unreadable.
    const std::string text = request.header("Content-Length").value_or("0");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return length;
}

}  // namespace

// Values in the order they arrived.
std::vector<std::string> TestRequest::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            found.push_back(value);
        }
    }
    return found;
}

std::optional<std::string> TestRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<TestRequest> read_request(ConnectionStream& stream) {
    std::string received;
    char buffer[16 * 1024];
    std::size_t head_end = std::string::npos;
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        const long count = stream.read(buffer, sizeof buffer);
        // The size check comes before the append, so the buffer may reach 64 KiB plus one 16 KiB
        // read before the head is given up.
        if (count <= 0 || received.size() > kMaxHead) {
            return std::nullopt;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    // head_end + 2 keeps the last field's CRLF, as parse_head expects.
    auto request = parse_head(std::string_view(received).substr(0, head_end + 2));
    const auto length = request ? content_length(*request) : std::nullopt;
    if (!length) {
        return std::nullopt;
    }
    // Bytes already read past the blank line start the body.
    request->body = received.substr(head_end + 4);
    while (request->body.size() < *length) {
        const long count = stream.read(buffer, sizeof buffer);
        if (count <= 0) {
            return std::nullopt;
        }
        request->body.append(buffer, static_cast<std::size_t>(count));
    }
    // Trims anything read beyond Content-Length: with a length of 5 and "hello world" received,
    // the body is "hello".
    request->body.resize(*length);
    return request;
}

}  // namespace velto::test
