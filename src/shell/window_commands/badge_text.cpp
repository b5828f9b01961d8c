/*
 * Turns an optional count into the optional decimal badge text; for example, 5 gives "5".
 */
#include "shell/window_commands/badge_text.hpp"

namespace velto {

std::optional<std::string> badge_text_for_count(std::optional<std::int64_t> count) {
    if (!count) {
        return std::nullopt;
    }
    return std::to_string(*count);
}

}  // namespace velto
