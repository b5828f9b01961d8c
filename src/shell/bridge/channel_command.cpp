/*
 * Routes the channel plug-in's commands: "fetch" is answered at once, and any other name returns
 * false, leaving the invocation unanswered here.
 */
#include "shell/bridge/channel_command.hpp"

#include "shell/bridge/channel_fetch.hpp"

namespace velto {

bool handle_channel_command(Invocation& invocation, ParkedChannelData& parked) {
    if (invocation.command != "fetch") {
        return false;
    }
    invocation.responder.reply(
        fetch_parked_data(invocation.headers, invocation.webview.label, parked));
    return true;
}

}  // namespace velto
