/*
 * Decides camera and microphone requests from the origin string alone. The origin is parsed, and
 * an unparseable one is refused. A parsed one is allowed only for the program's own scheme on
 * localhost, for an https subdomain of the service domain on the default port, or for the https
 * development host on port 3000.
 */
#include "shell/windows/media_capture.hpp"

#include <cstdint>
#include <optional>

#include "quillmere/build_settings.hpp"
#include "support/url.hpp"

namespace velto {

namespace {

constexpr std::uint16_t kDevelopmentPort = 3000;

bool is_subdomain_of(std::string_view host, std::string_view domain) {
    // Host "a.example.org" against "example.org": 13 is more than 12, the host ends with the
    // domain, and index 1 is '.', so it passes. The domain itself and "badexample.org" fail.
    return host.size() > domain.size() + 1 && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.';
}

bool is_own_pages(const Url& origin) {
    return origin.scheme == "velto" && origin.host == "localhost";
}

bool is_service_page(const Url& origin) {
    // A port that is written out, even 443, fails the `!origin.port` test.
    return origin.scheme == "https" && !origin.port && origin.host &&
           is_subdomain_of(*origin.host, quillmere::build::kServiceDomain);
}

bool is_development_page(const Url& origin) {
    return origin.scheme == "https" && origin.port == kDevelopmentPort &&
           origin.host == quillmere::build::kDevelopmentHost;
}

}  // namespace

bool decide_media_capture(std::string_view origin) {
    const auto parsed = parse_web_address(origin);
    if (!parsed) {
        return false;
    }
    return is_own_pages(*parsed) || is_service_page(*parsed) || is_development_page(*parsed);
}

}  // namespace velto
