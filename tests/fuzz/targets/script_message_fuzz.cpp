// A fallback message: the posting frame's address on the first line, the posted text after.
// The command echoes its payload; every message ends in exactly one script for the page.
#include <string_view>

#include "fuzz_target.hpp"
#include "shell/bridge/script_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view address = input.substr(0, end);
    const std::string_view text =
        end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    int scripts = 0;
    velto::handle_script_message(
        text, address,
        [](velto::CommandRequest command, velto::CommandResponder responder) {
            responder.ok(std::get<nlohmann::json>(command.body));
        },
        [&](std::string) { ++scripts; });
    quillmere::fuzz::check(scripts == 1, "the message is answered by exactly one script");
    return 0;
}
