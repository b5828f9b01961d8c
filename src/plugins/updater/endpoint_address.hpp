// An endpoint's address with its placeholders filled in.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "support/semver.hpp"
#include "support/url.hpp"

namespace velto {

// The version text with C0 controls, DEL, "+" and every non-ASCII byte percent-encoded.
std::string encode_version(const SemanticVersion& version);

// Replaces "{{current_version}}", "{{target}}" and "{{arch}}", percent-encoded forms first,
// then parses the result; the URL parser's text on failure.
std::expected<Url, std::string> endpoint_address(const Url& endpoint,
                                                 const SemanticVersion& current_version,
                                                 std::string_view target, std::string_view arch);

}  // namespace velto
