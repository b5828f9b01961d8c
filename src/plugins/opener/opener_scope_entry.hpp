// One entry of an opener scope: a glob over a whole URL or path, and which application a
// request may name with it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/glob.hpp"

namespace velto {

// "app" of an entry.
struct OnlyWithoutApplication {};  // absent
struct AnyApplication {};          // true
struct NoRequest {};               // false
using ApplicationRule =
    std::variant<OnlyWithoutApplication, AnyApplication, NoRequest, std::string>;

bool accepts_application(const ApplicationRule& rule,
                         const std::optional<std::string>& application);

struct OpenerScopeEntry {
    enum class Kind { url, path };

    Kind kind;
    LabelPattern pattern;  // case-sensitive; "*" crosses "/"
    ApplicationRule application;

    // {"url": glob, "app"?} or {"path": glob, "app"?}; a glob that does not parse gives its
    // pattern error's text.
    static std::expected<OpenerScopeEntry, std::string> from_scope_value(
        const nlohmann::json& value);

    // A URL entry whose glob matches the whole text and whose rule accepts the application.
    bool matches(Kind target, std::string_view text, const std::optional<std::string>& with) const;
};

}  // namespace velto
