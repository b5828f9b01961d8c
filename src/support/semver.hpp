// Semantic versions (Semantic Versioning 2.0.0 syntax) with the ordering the updater uses:
// precedence first, then build metadata breaks ties, so two versions compare equal only when
// every part is the same.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace velto {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // identifiers between '-' and '+'
    std::vector<std::string> build;        // identifiers after '+'

    // The normal form, "1.2.3-beta.1+build.5".
    std::string to_string() const;

    bool operator==(const SemanticVersion&) const = default;
};

// Major, minor and patch numerically; a release above its pre-releases; pre-release
// identifiers by SemVer precedence; then no build metadata below any, build identifiers
// numeric by value (fewer leading zeros first) below alphanumeric ones, more identifiers
// greater.
std::strong_ordering operator<=>(const SemanticVersion& left, const SemanticVersion& right);

struct SemanticVersionError {
    std::string message;
};

// Parses the whole text strictly: no leading "v", no surrounding blanks, no leading zeros in
// numbers or numeric pre-release identifiers.
std::expected<SemanticVersion, SemanticVersionError> read_semantic_version(std::string_view text);

}  // namespace velto
