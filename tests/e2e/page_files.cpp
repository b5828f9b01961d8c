/*
 * Turns files from a test folder, falling back to the shared pages folder, into scheme responses,
 * and takes the path out of a request's address so that a handler can pick the file.
 */
#include "page_files.hpp"

#include <fstream>
#include <sstream>

#include "support/url.hpp"

namespace velto::e2e {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

platform::SchemeResponse page_file(std::string_view directory, std::string_view path) {
    // Any path holding ".." gets 404 before either folder is opened.
    if (path.find("..") != std::string_view::npos) {
        return {404, {}, {}};
    }
    std::ifstream file(std::string(directory) + std::string(path), std::ios::binary);
    if (!file) {
        file.open(E2E_SHARED_PAGES_DIR + std::string(path), std::ios::binary);
    }
    if (!file) {
        return {404, {}, {}};
    }
    std::ostringstream content;
    content << file.rdbuf();
    // Only the ending decides the type, so "/a.htm" goes out as text/javascript.
    const char* type = path.ends_with(".html") ? "text/html" : "text/javascript";
    return {200, {{"Content-Type", type}}, bytes_of(content.str())};
}

std::string request_path(const platform::SchemeRequest& request) {
    const auto address = parse_web_address(request.uri);
    return address ? address->path : "";
}

}  // namespace velto::e2e
