/*
 * Builds the scripts that give command answers to a page by calling its callback registry.
 * answer_by_script picks the success or failure id from the reply and turns the body into JSON
 * text. format_callback_call then places that text as the call's argument.
 */
#include "shell/bridge/callback_script.hpp"

#include "shell/bridge/fill_text.hpp"
#include "support/json_text.hpp"

namespace velto {

namespace {

// Line breaks are escaped too: JSON allows them between tokens, a quoted literal does not.
std::string single_quoted_literal(std::string_view text) {
    std::string literal;
    literal.reserve(text.size() + 2);
    literal.push_back('\'');
    for (const char c : text) {
        switch (c) {
            case '\\':
                literal.append("\\\\");
                break;
            case '\'':
                literal.append("\\'");
                break;
            case '\n':
                literal.append("\\n");
                break;
            case '\r':
                literal.append("\\r");
                break;
            default:
                literal.push_back(c);
        }
    }
    literal.push_back('\'');
    return literal;
}

std::string script_argument(std::string_view json_text) {
    const bool structured = json_text.starts_with('{') || json_text.starts_with('[');
    // Short texts and scalars go in as written, since JSON text is a valid script expression. For
    // example, "[1,2]" stays inline, while an 11,000-byte object becomes JSON.parse('...').
    if (json_text.size() <= kJsonParseThreshold || !structured) {
        return std::string(json_text);
    }
    std::string literal = single_quoted_literal(json_text);
    // Escaping can lengthen the text past the engine's limit. In that case the plain text is used
    // instead.
    if (literal.size() >= kMaxStringLiteral) {
        return std::string(json_text);
    }
    return "JSON.parse(" + literal + ")";
}

}  // namespace

std::string format_callback_call(std::uint32_t id, std::string_view json_text) {
    return fill_text("window.__VELTO_INTERNALS__.runCallback({}, {})",
                     {std::to_string(id), script_argument(json_text)});
}

std::string bytes_as_json_array(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Each byte takes at most three digits plus a comma. For example, {1, 255} becomes "[1,255]",
    // and an empty vector becomes "[]".
    text.reserve(bytes.size() * 4 + 2);
    text.push_back('[');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            text.push_back(',');
        }
        text.append(std::to_string(bytes[i]));
    }
    text.push_back(']');
    return text;
}

std::string answer_by_script(const CommandReply& reply, std::uint32_t callback,
                             std::uint32_t error) {
    struct ScriptArgument {
        std::string operator()(const CommandReply::JsonSuccess& success) const {
            return success.json;
        }
        std::string operator()(const CommandReply::BytesSuccess& success) const {
            return bytes_as_json_array(success.bytes);
        }
        std::string operator()(const CommandReply::Failure& failure) const {
            return to_json_text(failure.value);
        }
    };
    // A failure's value is serialised with to_json_text and passed to the error id.
    return format_callback_call(reply.is_ok() ? callback : error,
                                std::visit(ScriptArgument{}, reply.body()));
}

}  // namespace velto
