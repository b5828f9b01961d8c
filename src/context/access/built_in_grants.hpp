// The command grants carried by the program: 116 commands, each with the standard grant
// once or twice, for the program's own pages, every sub-domain of the service's domain over
// https on the default port, and the development site over https on port 3000, in the
// windows "main" and "meeting-*".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context/access/command_grant.hpp"

namespace quillmere {

// The scope number of "plugin:opener|open_url", the only grants with a scope.
inline constexpr std::uint64_t kOpenUrlScope = 1;

struct ServiceSites {
    std::string_view domain;            // every sub-domain of it, over https
    std::string_view development_host;  // over https on port 3000
};

// The sites named by the build settings.
ServiceSites built_in_service_sites();

// The remote pattern texts of the standard grant.
std::string sub_domain_pattern_text(const ServiceSites& sites);
std::string development_pattern_text(const ServiceSites& sites);

// Parses every pattern of every grant; a text that does not parse is a fatal error
// ("called `Result::unwrap()` on an `Err` value: ..." at src/main:10:10).
CommandGrantMap build_command_grants(const ServiceSites& sites);

}  // namespace quillmere
