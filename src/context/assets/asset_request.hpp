// Answering a request on the program's own scheme from the asset table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context/assets/assets.hpp"
#include "context/assets/find_asset.hpp"

namespace quillmere {

struct HttpHeader {
    std::string name;
    std::string value;

    bool operator==(const HttpHeader&) const = default;
};

struct AssetRequest {
    std::string uri;  // the full address, "velto://localhost/index.html"
    std::string method;
    std::vector<HttpHeader> headers;
    std::vector<std::uint8_t> body;
};

struct AssetResponse {
    std::uint16_t status = 200;
    std::vector<HttpHeader> headers;  // in the order they are sent
    std::vector<std::uint8_t> body;
};

// The file the address names (any host but "localhost" gets the entry page), readable by
// `webview_origin`; 500 with the error as text when even the entry page is missing. Method,
// headers and body are not looked at.
AssetResponse serve_asset_request(const Assets& assets, std::string_view webview_origin,
                                  const AssetRequest& request, const AssetDebugLog& debug = {});

}  // namespace quillmere
