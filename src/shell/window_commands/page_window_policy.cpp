/*
 * Checks the settings of a window that a page asks to open. Among custom-protocol addresses only
 * the own-pages scheme passes, and no data directory may be named.
 */
#include "shell/window_commands/page_window_policy.hpp"

namespace velto {

namespace {

constexpr std::string_view kOwnPagesScheme = "velto";

std::expected<void, std::string> check_address(const quillmere::WindowUrl& url) {
    const auto* custom = std::get_if<quillmere::CustomProtocolUrl>(&url);
    // Any address that is not a custom-protocol URL passes here; among custom ones, only the velto
    // scheme does.
    if (custom == nullptr || custom->url.scheme == kOwnPagesScheme) {
        return {};
    }
    return std::unexpected(
        "a page may open windows only on http, https and velto addresses, not `" +
        custom->url.scheme + ":`");
}

}  // namespace

std::expected<void, std::string> check_page_window_settings(
    const quillmere::WindowSettings& settings) {
    if (auto address = check_address(settings.url); !address) {
        return address;
    }
    if (settings.data_directory) {
        return std::unexpected(std::string("a page may not choose the data directory of a window"));
    }
    return {};
}

}  // namespace velto
