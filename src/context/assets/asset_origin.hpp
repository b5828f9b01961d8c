// The origin a web view's asset answers allow cross-origin reads from.
#pragma once

#include <string>

#include "support/url.hpp"

namespace quillmere {

// "null" for a data: address or one without a host; otherwise scheme "://" host, and ":" port
// only for a port other than the scheme's default.
std::string asset_origin_for(const velto::Url& address);

}  // namespace quillmere
