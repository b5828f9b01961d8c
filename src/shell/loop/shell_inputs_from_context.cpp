/*
 * Turns the ApplicationContext into the ShellInputs the shell starts from and keeps the context
 * alive in a shared pointer stored in those inputs. When the context has assets, the own_pages
 * handler converts each scheme request into an asset request, serves it, and converts the asset
 * answer back into a scheme response.
 */
#include "shell/loop/shell_inputs_from_context.hpp"

#include "context/assets/asset_request.hpp"

namespace velto {

namespace {

quillmere::AssetRequest asset_request_from(const platform::SchemeRequest& request) {
    // The body stays unread: asset answers do not depend on it.
    quillmere::AssetRequest asset{request.uri, request.method, {}, {}};
    for (const auto& field : request.headers) {
        asset.headers.push_back({field.name, field.value});
    }
    return asset;
}

platform::SchemeResponse scheme_response_from(quillmere::AssetResponse response) {
    // Status and body move over; headers are appended one at a time in the asset response's order.
    platform::SchemeResponse answer{response.status, {}, std::move(response.body)};
    for (auto& header : response.headers) {
        answer.headers.append(std::move(header.name), std::move(header.value));
    }
    return answer;
}

std::optional<platform::WindowIconPixels> icon_pixels(
    const std::optional<quillmere::WindowIcon>& icon) {
    // No icon in the context means windows get no default icon.
    if (!icon) {
        return std::nullopt;
    }
    // Width and height pass unchanged; the RGBA bytes are copied into a new byte vector.
    return platform::WindowIconPixels{
        icon->width, icon->height, std::vector<std::uint8_t>(icon->rgba.begin(), icon->rgba.end())};
}

}  // namespace

ShellInputs shell_inputs_from(quillmere::ApplicationContext&& context) {
    auto kept = std::make_shared<quillmere::ApplicationContext>(std::move(context));
    const auto& configuration = kept->configuration;
    ShellInputs inputs;
    // With no configured product name the package identity's name is used; a missing version
    // becomes an empty string.
    inputs.product_name = configuration.product_name.value_or(kept->package_identity.name);
    inputs.version = configuration.version.value_or("");
    inputs.windows = configuration.app.windows;
    inputs.plugin_settings = configuration.plugins;
    inputs.default_window_icon = icon_pixels(kept->default_window_icon);
    if (kept->assets) {
        // The lambda holds a raw pointer, which stays valid only because inputs.context keeps the
        // shared context alive alongside the lambda.
        const quillmere::Assets* assets = kept->assets.get();
        inputs.own_pages = [assets](std::string_view origin,
                                    const platform::SchemeRequest& request) {
            return scheme_response_from(
                quillmere::serve_asset_request(*assets, origin, asset_request_from(request)));
        };
    }
    // Moved last, because configuration and assets above are read through kept.
    inputs.context = std::move(kept);
    return inputs;
}

}  // namespace velto
