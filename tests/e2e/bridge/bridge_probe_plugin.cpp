/*
 * Implements the test plug-in "e2e" that the bridge pages call. Every command lives in one
 * name-keyed table, and a single handler looks up the invocation's command name in it and runs the
 * match. Each command answers through the invocation's responder. Most answer at once, while
 * echo_later and stream answer from a task spawned on the shell with a copy of the responder. The
 * commands touch and touches share one atomic counter, and finish hands the page's results to the
 * caller before quitting the shell.
 */
#include "bridge_probe_plugin.hpp"

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "shell/bridge/progress_channel.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"

namespace velto::testing {

namespace {

using json = nlohmann::json;
using Command = std::function<void(Invocation&)>;

// Only a request over the ipc scheme carries the Velto-Invoke-Key header, so its absence marks a
// call that came over the script message.
std::string road_of(const Invocation& invocation) {
    return invocation.headers.contains("Velto-Invoke-Key") ? "scheme" : "fallback";
}

// A raw byte body comes back as raw bytes, without the road. A JSON body comes back wrapped
// together with the road it arrived on.
void echo(Invocation& invocation) {
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&invocation.body)) {
        invocation.responder.reply(CommandReply::ok_bytes(*bytes));
        return;
    }
    invocation.responder.ok(
        {{"body", std::get<json>(invocation.body)}, {"road", road_of(invocation)}});
}

// Rejects with the page's message. When "message" is missing or not a string, it rejects with the
// argument's own error instead, so the call rejects either way.
void fail(Invocation& invocation) {
    const auto message = required_argument(invocation, "message", json_to_string);
    invocation.responder.error(message ? *message : message.error());
}

// Answers from a worker thread, as every task command does.
void echo_later(Invocation& invocation) {
    // The responder and body are copied into the task, so the answer does not depend on the
    // invocation once this handler has returned.
    invocation.shell.spawn([responder = invocation.responder, body = invocation.body] {
        responder.ok(std::get<json>(body));
    });
}

// Answers with a string of "size" letters. For example, size 20000 gives 20000 'x', which is the
// length the bridge test checks as "large".
void big(Invocation& invocation) {
    const auto size = required_argument(invocation, "size", json_to_u32);
    if (!size) {
        invocation.responder.error(size.error());
        return;
    }
    invocation.responder.ok({{"text", std::string(*size, 'x')}});
}

void header(Invocation& invocation) {
    const auto name = required_argument(invocation, "name", json_to_string);
    // The answer is null both when "name" is missing and when the request has no such header.
    const auto value = name ? invocation.headers.find(*name) : std::nullopt;
    invocation.responder.ok(value ? json(std::string(*value)) : json(nullptr));
}

// Sends a JSON string event per "json" size and a byte event per "bytes" size, from a task,
// then releases the channel.
void stream(Invocation& invocation) {
    const auto channel_id = required_argument(invocation, "onEvent", parse_channel_id);
    if (!channel_id) {
        invocation.responder.error(channel_id.error());
        return;
    }
    const json& body = std::get<json>(invocation.body);
    const ShellHandle shell = invocation.shell;
    // The channel is bound to the calling webview's label and document, so its events are
    // evaluated in the page that asked for them.
    auto channel = std::make_shared<ProgressChannel>(bind_page_channel(
        *channel_id, invocation.webview.label,
        [shell, label = invocation.webview.label, document = invocation.document](
            std::string script) { shell.evaluate_in_document(label, document, std::move(script)); },
        *shell.state().get<ParkedChannelData>()));
    shell.spawn([channel, json_sizes = body.value("json", json::array()),
                 byte_sizes = body.value("bytes", json::array()),
                 responder = invocation.responder]() mutable {
        // The size counts the two quote characters and the final 'z'. For example, size 8189 gives
        // 8186 'j', a 'z' and two quotes, which is 8189 bytes in all.
        for (const json& size : json_sizes) {
            // A JSON string of `size` bytes whose last character tells the events apart.
            channel->send_progress_event(
                ParkedBody{"\"" + std::string(size.get<std::size_t>() - 3, 'j') + "z\""});
        }
        for (const json& size : byte_sizes) {
            // Each byte is 1 except the last, which is 2. For example, size 1024 gives 1023 ones
            // followed by a 2.
            std::vector<std::uint8_t> bytes(size.get<std::size_t>(), 1);
            bytes.back() = 2;
            channel->send_progress_event(ParkedBody{std::move(bytes)});
        }
        // The channel is released before the command answers, so it is already let go by the time
        // the call resolves.
        channel.reset();
        responder.ok(nullptr);
    });
}

// Resident memory of this process, in bytes.
std::uint64_t resident_bytes() {
    // The VmRSS line is in kB, for example "VmRSS:   12345 kB". stoull skips the spaces and stops
    // at " kB", giving 12345 * 1024 bytes. If no such line is found, the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoull(line.substr(6)) * 1024;
        }
    }
    return 0;
}

}  // namespace

PluginInstance bridge_probe_plugin(std::function<void(const nlohmann::json&)> on_finish) {
    // The counter is shared so that touch and touches work on the same count.
    auto touches = std::make_shared<std::atomic<int>>(0);
    // The transparent comparator lets find take the invocation's command name without building a
    // key string.
    std::map<std::string, Command, std::less<>> commands{
        {"echo", echo},
        {"fail", fail},
        {"echo_later", echo_later},
        {"big", big},
        {"header", header},
        {"stream", stream},
        // Counts the calls that got through, for pages that must not get any through.
        {"touch",
         [touches](Invocation& invocation) {
             ++*touches;
             invocation.responder.ok(nullptr);
         }},
        {"touches",
         [touches](Invocation& invocation) { invocation.responder.ok(touches->load()); }},
        {"rss", [](Invocation& invocation) { invocation.responder.ok(resident_bytes()); }},
        {"finish",
         [on_finish](Invocation& invocation) {
             // The results are handed over first, then the call is answered, and only then does
             // the shell quit.
             on_finish(std::get<json>(invocation.body));
             invocation.responder.ok(nullptr);
             invocation.shell.quit(0);
         }},
    };
    auto builder = new_plugin_builder("e2e");
    builder.command_handler([commands = std::move(commands)](Invocation& invocation) {
        // For names not in the table it returns false, which tells the shell this plug-in has no
        // such command.
        const auto command = commands.find(invocation.command);
        if (command == commands.end()) {
            return false;
        }
        command->second(invocation);
        return true;
    });
    return *finish_plugin(std::move(builder));
}

}  // namespace velto::testing
