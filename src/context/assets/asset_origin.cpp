#include "context/assets/asset_origin.hpp"

namespace quillmere {

std::string asset_origin_for(const velto::Url& address) {
    // A file: address carries an empty host, which names no origin either.
    if (address.scheme == "data" || !address.host || address.host->empty()) {
        return "null";
    }
    std::string origin = address.scheme + "://" + *address.host;
    // The parsed record leaves the port out when it is the scheme's default.
    if (address.port) {
        origin += ":" + std::to_string(*address.port);
    }
    return origin;
}

}  // namespace quillmere
