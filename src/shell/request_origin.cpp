/*
 * A URL counts as own pages only with scheme velto and host localhost.
 */
#include "shell/request_origin.hpp"

namespace velto {

RequestOrigin class_request_origin(const Url& url) {
    if (url.scheme == "velto" && url.host == "localhost") {
        return OwnPagesOrigin{};
    }
    return RemoteOrigin{url};
}

}  // namespace velto
