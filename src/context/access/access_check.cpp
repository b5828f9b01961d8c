/*
 * Decides whether a page may call a command. Denied entries for the command are checked first and
 * win over any allowed one. Otherwise each allowed grant is kept when its web-view or window
 * labels match and its origin matches. admit_command wraps that check and turns an empty result
 * into a refusal only for the names the check governs; other names pass with an empty Admission.
 */
#include "context/access/access_check.hpp"

#include <algorithm>

namespace quillmere {
namespace {

// An own-pages grant serves own pages only, a remote grant remote pages its pattern passes.
bool origin_matches(const GrantOrigin& granted, const RequestOrigin& origin) {
    // An OwnPages grant matches an OwnPages origin and nothing else. Any other grant is read as an
    // OriginPattern, which only a RemotePage origin can pass, so an own page under a remote grant
    // gives false.
    if (std::holds_alternative<OwnPages>(granted)) {
        return std::holds_alternative<OwnPages>(origin);
    }
    const auto* remote = std::get_if<RemotePage>(&origin);
    return remote != nullptr && std::get<OriginPattern>(granted).matches(remote->url);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns,
                               [&](const LabelPattern& pattern) { return pattern.matches(label); });
}

// Denial ignores labels. Any denied entry for the command whose origin matches refuses the request
// in every window and web-view, even when an allowed grant would also match.
bool denied(const AccessRules& rules, std::string_view command, const RequestOrigin& origin) {
    const auto entry = rules.denied_commands().find(command);
    return entry != rules.denied_commands().end() &&
           std::ranges::any_of(entry->second, [&](const CommandGrant& grant) {
               return origin_matches(grant.origin, origin);
           });
}

}  // namespace

std::optional<MatchedGrants> access_check(const AccessRules& rules, std::string_view command,
                                          std::string_view window_label,
                                          std::string_view webview_label,
                                          const RequestOrigin& origin) {
    if (denied(rules, command, origin)) {
        return std::nullopt;
    }
    const auto entry = rules.allowed_commands().find(command);
    if (entry == rules.allowed_commands().end()) {
        return std::nullopt;
    }
    MatchedGrants matched;
    matched.reserve(entry->second.size());
    // Labels match when either list matches. For example, a grant with web-view labels {"x"} and
    // window labels {"main"} admits a request from window "main" even when its web-view is "y".
    for (const CommandGrant& grant : entry->second) {
        const bool labels_match = any_matches(grant.webview_labels, webview_label) ||
                                  any_matches(grant.window_labels, window_label);
        if (labels_match && origin_matches(grant.origin, origin)) {
            matched.push_back(grant);
        }
    }
    // A command with allowed entries but no grant that passes is refused in the same way as a
    // command with no entry at all.
    if (matched.empty()) {
        return std::nullopt;
    }
    return matched;
}

std::expected<Admission, AccessRefusal> admit_command(const AccessRules& rules,
                                                      std::string_view command,
                                                      std::string_view window_label,
                                                      std::string_view webview_label,
                                                      const RequestOrigin& origin) {
    auto matched = access_check(rules, command, window_label, webview_label, origin);
    // For example, with no manifest, "greet" with no grant passes with an empty Admission, while
    // "plugin:window|title" with no matching grant is refused.
    const bool checked = command.starts_with("plugin:") || rules.has_application_manifest();
    // The channel fetch passes even when nothing matched. Returning `matched` turns the optional,
    // empty or not, into the expected's value.
    if (matched || !checked || command == kChannelFetchCommand) {
        return matched;
    }
    return std::unexpected(
        AccessRefusal{"Command " + std::string(command) + " not allowed by ACL"});
}

}  // namespace quillmere
