// What an error quotes from input it does not control (an update server's version, address or
// signature): the first characters only, so that an error stays one readable line whatever
// the input's length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

// Characters (UTF-8 code points, counted by their first bytes) an error quotes at most: enough
// to recognise a version, an address or a signature line by.
inline constexpr std::size_t kErrorQuoteCharacters = 200;

// `input` whole when it is no longer than the bound, else its first kErrorQuoteCharacters
// characters followed by an ellipsis.
std::string error_quote(std::string_view input);

}  // namespace velto
