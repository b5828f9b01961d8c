// One grant of one command: from which pages and in which windows it may be called.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/glob.hpp"
#include "support/url_pattern.hpp"

namespace quillmere {

using velto::LabelPattern;
using velto::OriginPattern;

// The program's own pages ("velto" scheme, host "localhost").
struct OwnPages {
    bool operator==(const OwnPages&) const = default;
};

// Own pages, or remote pages whose address passes the pattern.
using GrantOrigin = std::variant<OwnPages, OriginPattern>;

struct CommandGrant {
    GrantOrigin origin{};
    std::vector<LabelPattern> window_labels{};    // tested against the calling web view's window
    std::vector<LabelPattern> webview_labels{};   // tested against the calling web view itself
    std::optional<std::uint64_t> scope_number{};  // names one of the command scopes

    bool operator==(const CommandGrant&) const = default;
};

// Full command name ("plugin:window|title") to its grants, in stored order.
using CommandGrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Adds the command's grants; a key already present has its list replaced.
void insert_command_grants(CommandGrantMap& map, std::string command,
                           std::vector<CommandGrant> grants);

}  // namespace quillmere
