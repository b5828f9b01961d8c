// Answers and events that reach a page as a script calling its callback registry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "shell/commands/command_reply.hpp"

namespace velto {

// JSON texts longer than this that are objects or arrays go through JSON.parse: the engine
// parses a string literal faster than the same data written as a script literal.
inline constexpr std::size_t kJsonParseThreshold = 10'240;
// A string literal this long or longer is beyond what the engine accepts.
inline constexpr std::size_t kMaxStringLiteral = 1'073'741'822;

// "window.__VELTO_INTERNALS__.runCallback(<id>, <argument>)", where `json_text` becomes the
// argument by the JSON.parse rule above.
std::string format_callback_call(std::uint32_t id, std::string_view json_text);

// The JSON array of numbers that carries raw bytes in a script.
std::string bytes_as_json_array(const std::vector<std::uint8_t>& bytes);

// The script that answers a fallback call: success id for a success, failure id otherwise.
std::string answer_by_script(const CommandReply& reply, std::uint32_t callback,
                             std::uint32_t error);

}  // namespace velto
