/*
 * Wraps a WebKit web context and its website data manager, built by persistent() or ephemeral().
 * The constructor routes every download of the context through the save dialog. register_scheme
 * adds custom schemes once per name. The remaining methods pass a per-host certificate allowance
 * and a custom proxy to the engine.
 */
#include "platform/gtk/desktop_data_context.hpp"

#include <utility>

#include "platform/gtk/desktop_scheme_request.hpp"
#include "platform/gtk/download_dialog.hpp"
#include "platform/gtk/website_data_folders.hpp"

namespace velto::platform::gtk {

// What the context's signals decide:
//   download-started   handled: the save dialog, never an overwrite unasked; cancelled at
//                      once when its web view may not ask (download_gate.hpp)
DesktopDataContext::DesktopDataContext(GOwned<WebKitWebContext> context, bool persistent_store)
    : context_(std::move(context)), persistent_(persistent_store) {
    // Done in the constructor, so no web view of this context can start a download before the
    // dialog is in place.
    save_downloads_through_dialog(context_.get());
}

std::shared_ptr<DesktopDataContext> DesktopDataContext::persistent(
    const std::filesystem::path& data_directory, const std::filesystem::path& cache_directory) {
    // Both are run before the manager exists, so nothing the engine creates lands in a directory
    // that is not yet private.
    keep_private(data_directory);
    keep_private(cache_directory);
    const auto manager = adopt(
        webkit_website_data_manager_new("base-data-directory", data_directory.c_str(),
                                        "base-cache-directory", cache_directory.c_str(), nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()),
        (data_directory / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return std::make_shared<DesktopDataContext>(
        adopt(webkit_web_context_new_with_website_data_manager(manager.get())), true);
}

std::shared_ptr<DesktopDataContext> DesktopDataContext::ephemeral() {
    const auto manager = adopt(webkit_website_data_manager_new_ephemeral());
    return std::make_shared<DesktopDataContext>(
        adopt(webkit_web_context_new_with_website_data_manager(manager.get())), false);
}

void DesktopDataContext::register_scheme(const std::string& scheme) {
    // A name already registered returns here, since WebKit accepts each scheme on a context only
    // once.
    if (!schemes_.insert(scheme).second) {
        return;
    }
    // No user data is passed: the router has to find the requesting view from the request itself.
    webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), &route_scheme_request,
                                           nullptr, nullptr);
    // Pages on https may only reach secure schemes, and fetch them only when CORS-enabled.
    auto* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void DesktopDataContext::allow_certificate(const std::string& host, GTlsCertificate* certificate) {
    // Covers only this host and this certificate; any other host still checks its certificates.
    webkit_web_context_allow_tls_certificate_for_host(context_.get(), certificate, host.c_str());
}

void DesktopDataContext::use_proxy(const std::string& uri) {
    // No ignore list is passed, so every host goes through the proxy, and CUSTOM mode replaces the
    // system's settings for the whole data manager.
    const auto settings = adopt(webkit_network_proxy_settings_new(uri.c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(
        webkit_web_context_get_website_data_manager(context_.get()),
        WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings.get());
}

}  // namespace velto::platform::gtk
