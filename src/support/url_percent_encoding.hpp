// The percent-encode sets of the URL standard and the coding that uses them.
#pragma once

#include <string>
#include <string_view>

namespace velto::url_detail {

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool is_in_encode_set(unsigned char byte, EncodeSet set);

// Appends the bytes, each one of the set written as "%XX"; the input is UTF-8, so every byte
// of a non-ASCII character is written this way.
void append_percent_encoded(std::string& out, std::string_view bytes, EncodeSet set);

// Decodes every "%XX" with two hexadecimal digits; any other '%' stays as it is.
std::string percent_decode(std::string_view text);

bool is_hex_digit(char c);

}  // namespace velto::url_detail
