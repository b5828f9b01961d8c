// The one command of the channel plug-in "__VELTO_CHANNEL__": "fetch" of a parked payload.
#pragma once

#include <string_view>

#include "platform/api/http_headers.hpp"
#include "shell/commands/command_reply.hpp"
#include "shell/state/parked_channel_data.hpp"

namespace velto {

// Reads the data id from "Velto-Channel-Id", removes the entry and answers it (raw bytes or
// JSON); the body is ignored. Failures answer "missing channel id header" or "data not found";
// an entry that another web view parked is not found.
CommandReply fetch_parked_data(const platform::HeaderList& headers, std::string_view webview_label,
                               ParkedChannelData& parked);

}  // namespace velto
