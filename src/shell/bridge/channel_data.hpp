// A channel event's serialised payload: JSON text, or raw bytes for a byte payload.
#pragma once

#include <variant>

#include "shell/command_reply.hpp"

namespace velto {

using ChannelData = std::variant<CommandReply::JsonSuccess, CommandReply::BytesSuccess>;

}  // namespace velto
