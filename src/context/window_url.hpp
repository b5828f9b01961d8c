// What a window loads: an external web address, an address under another scheme (loaded
// unchanged), or a path among the program's own pages.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "support/url.hpp"

namespace quillmere {

struct ExternalUrl {
    velto::Url url;  // scheme "http" or "https"
    bool operator==(const ExternalUrl&) const = default;
};

struct CustomProtocolUrl {
    velto::Url url;  // any other scheme, "velto://localhost/..." among them
    bool operator==(const CustomProtocolUrl&) const = default;
};

struct AppPath {
    std::string path;  // relative to the program's own pages, e.g. "index.html"
    bool operator==(const AppPath&) const = default;
};

using WindowUrl = std::variant<ExternalUrl, CustomProtocolUrl, AppPath>;

// Classes a parsed address by its scheme.
WindowUrl window_url_from_address(velto::Url address);

// An absolute address is classed by its scheme; any other text is a path.
WindowUrl read_window_url(std::string_view text);

}  // namespace quillmere
