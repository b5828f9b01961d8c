/*
 * Converts scope items to JSON by visiting the item's variant and recursing through lists and
 * maps. It also builds keyed item maps, where a repeated key replaces the earlier item.
 */
#include "context/access/scope_item.hpp"

namespace quillmere {
namespace {

// One overload per alternative of ScopeItem's value; the scalar overloads map straight onto the
// matching JSON types.
struct ToJson {
    nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
    nlohmann::json operator()(bool value) const { return value; }
    nlohmann::json operator()(std::int64_t value) const { return value; }
    nlohmann::json operator()(double value) const { return value; }
    nlohmann::json operator()(const std::string& value) const { return value; }
    // Array elements keep the list's order, and each element converts through the same visitor.
    nlohmann::json operator()(const ScopeItem::List& list) const {
        auto array = nlohmann::json::array();
        for (const auto& item : list) {
            array.push_back(to_json_value(item));
        }
        return array;
    }
    // Each map entry becomes an object member; a nested item recurses to any depth.
    nlohmann::json operator()(const ScopeItem::Map& map) const {
        auto object = nlohmann::json::object();
        for (const auto& [key, item] : map) {
            object[key] = to_json_value(item);
        }
        return object;
    }
};

}  // namespace

nlohmann::json to_json_value(const ScopeItem& item) {
    return std::visit(ToJson{}, item.value);
}

void insert_scope_item(ScopeItem::Map& map, std::string key, ScopeItem item) {
    map.insert_or_assign(std::move(key), std::move(item));
}

// Used, for example, by url_item to build the one-entry {"url": pattern} items.
ScopeItem single_member_map(std::string key, ScopeItem item) {
    ScopeItem::Map map;
    insert_scope_item(map, std::move(key), std::move(item));
    return ScopeItem{std::move(map)};
}

}  // namespace quillmere
