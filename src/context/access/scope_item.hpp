// A JSON-like value of a scope; plug-ins read their own entry types from its JSON form.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmere {

struct ScopeItem {
    using List = std::vector<ScopeItem>;
    using Map = std::map<std::string, ScopeItem, std::less<>>;

    // A double is always finite: the built-in scopes hold texts only.
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, List, Map> value;

    bool operator==(const ScopeItem&) const = default;
};

// One-to-one: integers stay integers, maps become objects with the same sorted keys.
nlohmann::json to_json_value(const ScopeItem& item);

// Adds or replaces one member of a map item.
void insert_scope_item(ScopeItem::Map& map, std::string key, ScopeItem item);

// A map item with one member: {"url": "https://*"}.
ScopeItem single_member_map(std::string key, ScopeItem item);

}  // namespace quillmere
