// The command handler of the channel plug-in "__VELTO_CHANNEL__".
#pragma once

#include "shell/commands/invocation.hpp"
#include "shell/state/parked_channel_data.hpp"

namespace velto {

// Knows only "fetch" (fetch_parked_data), which answers at once on the calling thread.
bool handle_channel_command(Invocation& invocation, ParkedChannelData& parked);

}  // namespace velto
