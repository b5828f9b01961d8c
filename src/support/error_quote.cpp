/*
 * Counts code points by skipping UTF-8 continuation bytes, and cuts just before the lead byte that
 * would exceed the bound.
 */
#include "support/error_quote.hpp"

namespace velto {

std::string error_quote(std::string_view input) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < input.size(); ++at) {
        const bool continues = (static_cast<unsigned char>(input[at]) & 0xC0) == 0x80;
        if (!continues && characters++ == kErrorQuoteCharacters) {
            return std::string(input.substr(0, at)) + "\u2026";  // an ellipsis
        }
    }
    return std::string(input);
}

}  // namespace velto
