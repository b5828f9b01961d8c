// The bridge key test every request passes before anything else reads it.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Lengths first, then every byte, in time that does not depend on where they differ.
bool invoke_key_matches(std::string_view received, std::string_view expected);

// The one line written to standard error for a wrong key: names the key's field and shows
// the received value with control characters escaped. The expected key never appears.
std::string invoke_key_mismatch_line(std::string_view received);

}  // namespace velto
