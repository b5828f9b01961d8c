/*
 * Answers a channel "fetch" by taking the parked payload named in the request header, then
 * replying with JSON text or raw bytes.
 */
#include "shell/bridge/channel_fetch.hpp"

#include "shell/bridge/decimal_id.hpp"

namespace velto {

CommandReply fetch_parked_data(const platform::HeaderList& headers, std::string_view webview_label,
                               ParkedChannelData& parked) {
    const auto value = headers.find("Velto-Channel-Id");
    // The header must be present, visible ASCII and a decimal id. "+7" reads as 7, while "7a" or
    // an empty value gives the missing-header message.
    const auto id = value && is_visible_ascii(*value) ? parse_decimal_id(*value) : std::nullopt;
    if (!id) {
        return CommandReply::error_message("missing channel id header");
    }
    auto data = parked.take(*id, webview_label);
    if (!data) {
        return CommandReply::error_message("data not found");
    }
    if (auto* json = std::get_if<std::string>(&*data)) {
        return CommandReply::ok_json_text(std::move(*json));
    }
    return CommandReply::ok_bytes(std::move(std::get<std::vector<std::uint8_t>>(*data)));
}

}  // namespace velto
