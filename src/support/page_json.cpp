#include "support/page_json.hpp"

namespace velto {

namespace {

// One pass over the text before the JSON library sees it: brackets and braces count outside
// strings only. Text that is not JSON is left to the parser to refuse.
bool nests_too_deep(std::string_view text) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;  // an escaped quote does not end the string
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                if (++depth > kPageJsonMaxDepth) {
                    return true;
                }
                break;
            case ']':
            case '}':
                depth -= depth > 0 ? 1 : 0;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> too_deep_for_page_json(std::string_view text) {
    if (!nests_too_deep(text)) {
        return std::nullopt;
    }
    return "JSON nested deeper than " + std::to_string(kPageJsonMaxDepth) +
           " levels of arrays and objects";
}

}  // namespace velto
