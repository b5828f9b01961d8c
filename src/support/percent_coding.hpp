// Percent-decoding of URL paths.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Turns every "%XX" (two hex digits, either case) into its byte; a '%' without two hex
// digits after it stays as it is. The result is bytes and need not be UTF-8.
std::string percent_decode(std::string_view text);

// percent_decode, then each ill-formed UTF-8 sequence replaced by U+FFFD (one per maximal
// ill-formed subpart), so the result is always valid UTF-8.
std::string percent_decode_lossy(std::string_view text);

}  // namespace velto
