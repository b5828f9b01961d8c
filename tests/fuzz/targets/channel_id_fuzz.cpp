// The channel string a page passes for a progress channel, taken as a JSON value so that
// strings, numbers and other kinds all reach the reader.
#include <string>
#include <string_view>

#include "fuzz_target.hpp"
#include "shell/bridge/progress_channel.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto text = velto::parse_channel_id(nlohmann::json(std::string(input)));
    if (text) {
        const auto written =
            velto::parse_channel_id(nlohmann::json("__CHANNEL__:" + std::to_string(*text)));
        quillmere::fuzz::check(written == text, "a channel id written out reads back");
    }
    const auto value = nlohmann::json::parse(input, nullptr, false);
    if (!value.is_discarded()) {
        (void)velto::parse_channel_id(value);
    }
    return 0;
}
