// The package's name and parsed version, as the menu and the updater read them.
#pragma once

#include <string>
#include <string_view>

#include "support/semver.hpp"

namespace quillmere {

struct PackageIdentity {
    std::string name;
    velto::SemanticVersion version;
    // Constant data of the program, referenced in place.
    std::string_view authors;
    std::string_view description;
    std::string_view program_name;

    bool operator==(const PackageIdentity&) const = default;
};

}  // namespace quillmere
