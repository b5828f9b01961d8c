/*
 * Turns text into a WindowUrl. Text the web-address parser accepts is classed by its exact scheme,
 * with http and https external and any other scheme custom. Text the parser rejects is kept whole
 * as an app path.
 */
#include "context/window_url.hpp"

namespace quillmere {

WindowUrl window_url_from_address(velto::Url address) {
    if (address.scheme == "http" || address.scheme == "https") {
        return ExternalUrl{std::move(address)};
    }
    return CustomProtocolUrl{std::move(address)};
}

WindowUrl read_window_url(std::string_view text) {
    auto address = velto::parse_web_address(text);
    if (!address) {
        return AppPath{std::string(text)};
    }
    return window_url_from_address(std::move(*address));
}

}  // namespace quillmere
