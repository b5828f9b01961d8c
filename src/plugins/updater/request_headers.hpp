// Extra request headers given by a page as [name, value] pairs.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/api/http_headers.hpp"

namespace velto {

// A name that is not an HTTP token: "invalid HTTP header name"; a value holding a control
// byte other than tab: "failed to parse header value".
std::expected<void, std::string> check_header(std::string_view name, std::string_view value);

enum class RepeatedHeader { replaces, adds };

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// The argument's shape: a list of two-element lists of texts; the reason when it is not.
std::expected<HeaderPairs, std::string> json_to_header_pairs(const nlohmann::json& value);

// The pairs, each checked, in order.
std::expected<platform::HeaderList, std::string> build_headers(const HeaderPairs& pairs,
                                                               RepeatedHeader repeated);

}  // namespace velto
