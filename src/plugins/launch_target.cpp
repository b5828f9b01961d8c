/*
 * Turns the offset from first_control_character into a refusal naming the argument, the character
 * and its byte offset, or succeeds when the target holds none.
 */
#include "plugins/launch_target.hpp"

#include <cstdio>

#include "support/control_characters.hpp"

namespace velto {

std::expected<void, std::string> check_launch_target(std::string_view what,
                                                     std::string_view target) {
    const auto offset = first_control_character(target);
    if (!offset) {
        return {};
    }
    char character[16];
    // The byte goes through unsigned char first, so a high byte is not sign-extended into a large
    // code.
    std::snprintf(character, sizeof character, "U+%04X",
                  static_cast<unsigned>(static_cast<unsigned char>(target[*offset])));
    return std::unexpected("Refused " + std::string(what) + ": it holds the control character " +
                           character + " at byte " + std::to_string(*offset) +
                           ", and no target may hold one");
}

}  // namespace velto
