// Where a calling page comes from, as the access check sees it.
#pragma once

#include <variant>

#include "context/access/command_grant.hpp"
#include "support/url.hpp"

namespace quillmere {

// Any page that is not one of the program's own, with its address (the page's origin for
// a scheme request, the frame's address for a fallback message).
struct RemotePage {
    velto::Url url;

    bool operator==(const RemotePage&) const = default;
};

using RequestOrigin = std::variant<OwnPages, RemotePage>;

// Own pages are those with the scheme "velto" and the host "localhost", on any port and
// path; that is also the application's base address, since its front end is a directory.
RequestOrigin classify_request_origin(const velto::Url& url);

}  // namespace quillmere
