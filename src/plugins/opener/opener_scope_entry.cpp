/*
 * Reads an opener scope entry from JSON and matches a request against it. The entry's kind comes
 * from the first of "url" or "path" that is present, its glob from that key's string, and its
 * application rule from "app". A match needs the same kind, a glob match on the target text and an
 * application that the rule accepts.
 */
#include "plugins/opener/opener_scope_entry.hpp"

namespace velto {
namespace {

// Visitor over ApplicationRule. With no "app", only requests that name no application are
// accepted. true accepts any application, false accepts none, and a string accepts only that exact
// name.
struct ApplicationAccepts {
    const std::optional<std::string>& application;

    bool operator()(OnlyWithoutApplication) const { return !application; }
    bool operator()(AnyApplication) const { return true; }
    bool operator()(NoRequest) const { return false; }
    bool operator()(const std::string& named) const { return application == named; }
};

std::expected<ApplicationRule, std::string> read_application_rule(const nlohmann::json& entry) {
    const auto app = entry.find("app");
    if (app == entry.end()) {
        return OnlyWithoutApplication{};
    }
    if (app->is_boolean()) {
        return app->get<bool>() ? ApplicationRule(AnyApplication{}) : ApplicationRule(NoRequest{});
    }
    if (app->is_string()) {
        return app->get<std::string>();
    }
    return std::unexpected("invalid type: " + std::string(app->type_name()) +
                           ", expected a boolean or a string for \"app\"");
}

}  // namespace

bool accepts_application(const ApplicationRule& rule,
                         const std::optional<std::string>& application) {
    return std::visit(ApplicationAccepts{application}, rule);
}

std::expected<OpenerScopeEntry, std::string> OpenerScopeEntry::from_scope_value(
    const nlohmann::json& value) {
    static constexpr struct {
        const char* key;
        Kind kind;
    } kKinds[] = {{"url", Kind::url}, {"path", Kind::path}};
    if (!value.is_object()) {
        return std::unexpected("invalid type: " + std::string(value.type_name()) +
                               ", expected an entry with \"url\" or \"path\"");
    }
    for (const auto& [key, kind] : kKinds) {
        const auto text = value.find(key);
        if (text == value.end()) {
            continue;
        }
        if (!text->is_string()) {
            return std::unexpected("invalid type: " + std::string(text->type_name()) +
                                   ", expected a string for \"" + key + "\"");
        }
        auto pattern = parse_label_pattern(text->get<std::string>());
        if (!pattern) {
            return std::unexpected(pattern.error().message);
        }
        // "app" is read only after a kind key has parsed, so an entry with neither key reports the
        // missing key rather than a bad "app".
        auto application = read_application_rule(value);
        if (!application) {
            return std::unexpected(application.error());
        }
        return OpenerScopeEntry{kind, std::move(*pattern), std::move(*application)};
    }
    return std::unexpected("an opener scope entry needs \"url\" or \"path\"");
}

bool OpenerScopeEntry::matches(Kind target, std::string_view text,
                               const std::optional<std::string>& with) const {
    // The kind is compared first, so a path entry never matches a URL request even when its glob
    // matches the text.
    return kind == target && pattern.matches(text) && accepts_application(application, with);
}

}  // namespace velto
