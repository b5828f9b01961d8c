// The access check: whether the grants let a page call a command in its window. Pure: the
// caller holds the lock of the access rules for the duration of one call.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/access/access_rules.hpp"
#include "context/access/request_origin.hpp"

namespace quillmere {

// Copies of the command's grants that admitted the request, in stored order. A command
// granted twice yields two equal entries; their scope numbers pick the command scopes.
using MatchedGrants = std::vector<CommandGrant>;

// The check itself: the denied commands first, then the command's grants whose origin
// matches and whose web-view or window labels match. None when refused.
std::optional<MatchedGrants> access_check(const AccessRules& rules, std::string_view command,
                                          std::string_view window_label,
                                          std::string_view webview_label,
                                          const RequestOrigin& origin);

// The channel-data fetch, which every page may call.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__VELTO_CHANNEL__|fetch";

struct AccessRefusal {
    std::string message;  // "Command {} not allowed by ACL"
};

// What a request goes on with once it has passed: the matched grants, absent when the check
// does not decide for the name (the channel-data fetch, and names without the "plugin:"
// prefix while there is no application manifest).
using Admission = std::optional<MatchedGrants>;

// The check as a request meets it: runs access_check and refuses a "plugin:" command (or any
// command, given an application manifest) other than the channel-data fetch that it does
// not admit.
std::expected<Admission, AccessRefusal> admit_command(const AccessRules& rules,
                                                      std::string_view command,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const RequestOrigin& origin);

}  // namespace quillmere
