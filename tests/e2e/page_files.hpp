// Test pages served from a folder of the source tree on the program's own scheme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/scheme.hpp"

namespace velto::e2e {

std::vector<std::uint8_t> bytes_of(std::string_view text);

// The file at `path` below `directory`, else below the shared pages folder (".html" as
// text/html, anything else as script), or 404.
platform::SchemeResponse page_file(std::string_view directory, std::string_view path);

// The path of a request's address, empty when it does not parse.
std::string request_path(const platform::SchemeRequest& request);

}  // namespace velto::e2e
