// Where a calling page comes from: the program's own pages or a remote page.
#pragma once

#include <variant>

#include "support/url.hpp"

namespace velto {

struct OwnPagesOrigin {
    bool operator==(const OwnPagesOrigin&) const = default;
};

struct RemoteOrigin {
    Url url;  // the page's origin (scheme road) or the posting frame's address (fallback)
    bool operator==(const RemoteOrigin&) const = default;
};

using RequestOrigin = std::variant<OwnPagesOrigin, RemoteOrigin>;

// Own pages: scheme "velto" with host "localhost", on any port. The application's base
// address is that same address here, and no plug-in registers a further scheme.
RequestOrigin class_request_origin(const Url& url);

}  // namespace velto
