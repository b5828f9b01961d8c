// The one check every target of the link commands passes before its scope is consulted: no
// control character (C0 or DEL). The launcher is then handed exactly the checked text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace velto {

// The refusal when `target` holds a control character, naming the argument (`what`, as
// "url" or "paths[1]"), the character and its byte offset:
// "Refused url: it holds the control character U+000A at byte 26, and no target may hold
// one".
std::expected<void, std::string> check_launch_target(std::string_view what,
                                                     std::string_view target);

}  // namespace velto
