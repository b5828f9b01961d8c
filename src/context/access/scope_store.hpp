// The scopes of the access rules, and the forms plug-ins read them into, each converted once.
//
// A plug-in's entry type declares how it reads one scope item:
//     static std::expected<Entry, std::string> from_scope_value(const nlohmann::json& value);
// The stores fill up under the lock that guards the access rules; they are plain data.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/access/grant_scope.hpp"

namespace quillmere {

template <class Entry>
concept ScopeEntry = requires(const nlohmann::json& value) {
    { Entry::from_scope_value(value) } -> std::same_as<std::expected<Entry, std::string>>;
};

// A scope's allow and deny lists, converted to a plug-in's entry type.
template <class Entry>
struct ConvertedScope {
    std::vector<Entry> allow;
    std::vector<Entry> deny;
};

struct ScopeError {
    std::string message;  // "error deserializing scope: {}"
};

template <class Entry>
using ScopeLookup = std::expected<std::shared_ptr<const ConvertedScope<Entry>>, ScopeError>;

template <ScopeEntry Entry>
std::expected<ConvertedScope<Entry>, ScopeError> convert_scope(const GrantScope& scope) {
    ConvertedScope<Entry> converted;
    const auto convert_all = [](const std::vector<ScopeItem>& items, std::vector<Entry>& into) {
        for (const auto& item : items) {
            auto entry = Entry::from_scope_value(to_json_value(item));
            if (!entry) {
                return std::expected<void, ScopeError>(
                    std::unexpect, ScopeError{"error deserializing scope: " + entry.error()});
            }
            into.push_back(std::move(*entry));
        }
        return std::expected<void, ScopeError>();
    };
    if (auto done = convert_all(scope.allow, converted.allow); !done) {
        return std::unexpected(std::move(done.error()));
    }
    if (auto done = convert_all(scope.deny, converted.deny); !done) {
        return std::unexpected(std::move(done.error()));
    }
    return converted;
}

// A store of converted forms: at most one per entry type (and, for global scopes, per
// plug-in key), kept once a conversion has succeeded.
class ConvertedScopeStore {
  public:
    template <ScopeEntry Entry>
    ScopeLookup<Entry> get(const GrantScope& scope, std::string_view plugin_key = {}) {
        const Key key{std::type_index(typeid(Entry)), std::string(plugin_key)};
        if (const auto found = forms_.find(key); found != forms_.end()) {
            return std::static_pointer_cast<const ConvertedScope<Entry>>(found->second);
        }
        auto converted = convert_scope<Entry>(scope);
        if (!converted) {
            return std::unexpected(std::move(converted.error()));
        }
        auto form = std::make_shared<const ConvertedScope<Entry>>(std::move(*converted));
        forms_.emplace(key, form);
        return form;
    }

    std::size_t size() const { return forms_.size(); }

  private:
    // Global scopes share one store, so their forms are told apart by plug-in key too.
    using Key = std::pair<std::type_index, std::string>;
    std::map<Key, std::shared_ptr<const void>> forms_;
};

struct ScopeStore {
    CommandScopes command_scopes;
    std::map<std::string, GrantScope, std::less<>> global_scopes;  // by plug-in key
    std::map<std::uint64_t, ConvertedScopeStore> converted_command_scopes;
    ConvertedScopeStore converted_global_scopes;
};

}  // namespace quillmere
