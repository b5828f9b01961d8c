/*
 * Sorts a page address into own pages, by exact scheme and host match, or a remote page holding
 * the address.
 */
#include "context/access/request_origin.hpp"

namespace quillmere {

RequestOrigin classify_request_origin(const velto::Url& url) {
    if (url.scheme == "velto" && url.host == "localhost") {
        return OwnPages{};
    }
    return RemotePage{url};
}

}  // namespace quillmere
