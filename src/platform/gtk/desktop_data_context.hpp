// A WebKit web context with its website data manager: the application's persistent store,
// a non-persistent one, or one kept in a given directory. The custom URL schemes are
// registered on the context, which routes each request to the web view that made it.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/api/webview.hpp"
#include "platform/gtk/g_owned.hpp"

namespace velto::platform::gtk {

class DesktopDataContext : public WebsiteDataContext {
  public:
    // Data under `data_directory`, caches under `cache_directory` (both kept private, before the
    // engine writes into them), cookies in SQLite.
    static std::shared_ptr<DesktopDataContext> persistent(
        const std::filesystem::path& data_directory, const std::filesystem::path& cache_directory);
    static std::shared_ptr<DesktopDataContext> ephemeral();

    // Downloads of every web view of the context go through the save dialog.
    DesktopDataContext(GOwned<WebKitWebContext> context, bool persistent_store);
    DesktopDataContext(const DesktopDataContext&) = delete;
    DesktopDataContext& operator=(const DesktopDataContext&) = delete;

    bool is_persistent() const override { return persistent_; }
    WebKitWebContext* context() const { return context_.get(); }

    // Once per scheme name: the request goes to the handler of the web view that made it.
    void register_scheme(const std::string& scheme);

    // Accepts `certificate` from `host` (the engine's own per-host allowance).
    void allow_certificate(const std::string& host, GTlsCertificate* certificate);

    // Sends every request through the proxy at `uri` instead of the system's choice.
    void use_proxy(const std::string& uri);

  private:
    GOwned<WebKitWebContext> context_;
    bool persistent_;
    std::set<std::string> schemes_;
};

}  // namespace velto::platform::gtk
