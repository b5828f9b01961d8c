/*
 * Streams a command's events into a page callback. Each send takes the next index from an atomic
 * counter. A payload within the size limit is pushed inline as a script argument; a larger one is
 * parked, and the script sent instead fetches it through the channel fetch command. Destroying the
 * channel sends a final end event that carries the count of events sent.
 */
#include "shell/bridge/progress_channel.hpp"

#include <type_traits>
#include <utility>

#include "shell/bridge/callback_script.hpp"
#include "shell/bridge/decimal_id.hpp"
#include "shell/bridge/fill_text.hpp"
#include "shell/scripts/page_scripts.hpp"
#include "support/json_text.hpp"

namespace velto {

namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// `message` is spliced in as script text unchanged, so it must already be a JavaScript expression.
// pushed_message supplies either JSON text or a Uint8Array expression.
std::string pushed_event(std::uint32_t channel, std::string_view message, std::uint32_t index) {
    return fill_text("window.__VELTO_INTERNALS__.runCallback({}, { message: {}, index: {} })",
                     {std::to_string(channel), message, std::to_string(index)});
}

std::string fetch_event(std::uint32_t channel, std::uint32_t data_id, std::uint32_t index) {
    return fill_text(
        "window.__VELTO_INTERNALS__.invoke('{}', null, { headers: { '{}': '{}' } })"
        ".then((response) => window.__VELTO_INTERNALS__.runCallback({}, { message: response, "
        "index: {} })).catch(console.error)",
        {kChannelFetchCommand, "Velto-Channel-Id", std::to_string(data_id), std::to_string(channel),
         std::to_string(index)});
}

// The pushed form of a small payload, or none when it must be parked.
std::optional<std::string> pushed_message(const ParkedBody& payload) {
    if (const auto* json = std::get_if<std::string>(&payload)) {
        // The limit is inclusive: an 8191-character JSON text is pushed, and one of 8192
        // characters is parked.
        if (json->size() <= kMaxPushedJson) {
            return *json;
        }
        return std::nullopt;
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(payload);
    if (bytes.size() <= kMaxPushedBytes) {
        // The bytes are written as an array literal inside a Uint8Array, and the page receives its
        // ArrayBuffer.
        return "new Uint8Array(" + bytes_as_json_array(bytes) + ").buffer";
    }
    return std::nullopt;
}

}  // namespace

// Example: "__CHANNEL__:42" gives 42. A non-string argument or a missing prefix gives "invalid
// channel string"; a number after the prefix that parse_decimal_id rejects gives "invalid channel
// ID".
std::expected<std::uint32_t, std::string> parse_channel_id(const nlohmann::json& argument) {
    const std::string* text = argument.get_ptr<const std::string*>();
    if (text == nullptr || !text->starts_with(kChannelPrefix)) {
        return std::unexpected("invalid channel string");
    }
    const auto id = parse_decimal_id(std::string_view(*text).substr(kChannelPrefix.size()));
    if (!id) {
        return std::unexpected("invalid channel ID");
    }
    return *id;
}

ProgressChannel::ProgressChannel(std::uint32_t id, std::string webview_label,
                                 ScriptEvaluator evaluate, ParkedChannelData& parked)
    : state_(std::make_unique<State>(id, std::move(webview_label), std::move(evaluate), &parked)) {}

ProgressChannel::~ProgressChannel() {
    // A moved-from channel has no state, and it must send no end event, or the page would see the
    // stream end twice.
    if (!state_) {
        return;
    }
    state_->evaluate(
        fill_text("window.__VELTO_INTERNALS__.runCallback({}, { end: true, index: {} })",
                  {std::to_string(state_->id), std::to_string(state_->sent.load())}));
}

void ProgressChannel::send_progress_event(const ParkedBody& payload) const {
    // fetch_add returns the previous value, so the first event gets index 0 and concurrent senders
    // never share an index.
    const std::uint32_t index = state_->sent.fetch_add(1);
    if (auto message = pushed_message(payload)) {
        state_->evaluate(pushed_event(state_->id, *message, index));
        return;
    }
    const std::uint32_t data_id = state_->parked->park(state_->webview_label, payload);
    state_->evaluate(fetch_event(state_->id, data_id, index));
}

void ProgressChannel::send_progress_json(const nlohmann::json& value) const {
    send_progress_event(ParkedBody{to_json_text(value)});
}

ProgressChannel bind_page_channel(std::uint32_t id, std::string webview_label,
                                  ProgressChannel::ScriptEvaluator evaluate,
                                  ParkedChannelData& parked) {
    return ProgressChannel(id, std::move(webview_label), std::move(evaluate), parked);
}

}  // namespace velto
