// The one-shot answer channel of one page request. Copies share the channel; it may be used
// from any thread, and the first answer takes it: later ones do nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/commands/command_reply.hpp"
#include "support/one_shot.hpp"

namespace velto {

class CommandResponder {
  public:
    using Sink = std::function<void(CommandReply)>;

    CommandResponder() = default;
    explicit CommandResponder(Sink sink) : channel_(std::move(sink)) {}

    // False when the request had been answered before.
    bool reply(CommandReply reply) const { return channel_.send(std::move(reply)); }
    bool ok(const nlohmann::json& value) const { return reply(CommandReply::ok(value)); }
    bool error(std::string message) const {
        return reply(CommandReply::error_message(std::move(message)));
    }
    bool answered() const { return channel_.sent(); }

  private:
    OneShot<CommandReply> channel_;
};

}  // namespace velto
