/*
 * Serves a request on the program's scheme. It cuts the address down to a table path and resolves
 * it with find_asset, then returns either a 200 response carrying the file or a 500 plain-text one
 * carrying the error, both readable by the web view's origin.
 */
#include "context/assets/asset_request.hpp"

namespace quillmere {
namespace {

constexpr std::string_view kOwnAddress = "velto://localhost";

std::string_view request_path(std::string_view uri) {
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (!uri.starts_with(kOwnAddress)) {
        return {};
    }
    return uri.substr(kOwnAddress.size());
}

AssetResponse error_response(std::string_view webview_origin, const AssetError& error) {
    return {500,
            {{"Content-Type", "text/plain"},
             {"Access-Control-Allow-Origin", std::string(webview_origin)}},
            std::vector<std::uint8_t>(error.message.begin(), error.message.end())};
}

}  // namespace

AssetResponse serve_asset_request(const Assets& assets, std::string_view webview_origin,
                                  const AssetRequest& request, const AssetDebugLog& debug) {
    std::expected<Asset, AssetError> asset = find_asset(assets, request_path(request.uri), debug);
    if (!asset) {
        return error_response(webview_origin, asset.error());
    }
    // Headers are sent in this order: the allowed origin, then the content type, then a policy
    // only when the asset has one.
    AssetResponse response{200, {{"Access-Control-Allow-Origin", std::string(webview_origin)}}, {}};
    response.headers.push_back({"Content-Type", std::move(asset->mime_type)});
    if (asset->content_security_policy) {
        response.headers.push_back(
            {"Content-Security-Policy", std::move(*asset->content_security_policy)});
    }
    response.body = std::move(asset->bytes);
    return response;
}

}  // namespace quillmere
