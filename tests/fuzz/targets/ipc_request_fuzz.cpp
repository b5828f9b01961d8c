// A scheme request as a page can shape it: method and address on the first line, header
// lines up to an empty line, then the body. The command echoes what it received, so the
// answer's encoding runs on page data too. Every request is answered exactly once.
#include <string_view>

#include "fuzz_target.hpp"
#include "shell/bridge/ipc_request.hpp"

namespace {

using velto::platform::SchemeRequest;

std::string_view next_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
}

SchemeRequest request_from(std::string_view text) {
    SchemeRequest request;
    const std::string_view first = next_line(text);
    const std::size_t space = first.find(' ');
    request.method = first.substr(0, space);
    request.uri = space == std::string_view::npos ? "" : first.substr(space + 1);
    while (!text.empty()) {
        const std::string_view line = next_line(text);
        if (line.empty()) {
            break;
        }
        const std::size_t colon = line.find(':');
        std::string_view value =
            colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
        if (value.starts_with(' ')) {
            value.remove_prefix(1);
        }
        request.headers.append(std::string(line.substr(0, colon)), std::string(value));
    }
    request.body = std::vector<std::uint8_t>(text.begin(), text.end());
    return request;
}

// The body is read as the dispatcher reads it, after the checks; a failed read has answered
// the page itself.
bool read_body(velto::CommandRequest& command) {
    if (!command.read_body) {
        return true;
    }
    auto read = command.read_body();
    if (!read) {
        return false;
    }
    command.body = std::move(read->body);
    return true;
}

velto::CommandReply echo(const velto::CommandRequest& command) {
    if (const auto* json = std::get_if<nlohmann::json>(&command.body)) {
        return velto::CommandReply::ok(*json);
    }
    return velto::CommandReply::ok_bytes(std::get<std::vector<std::uint8_t>>(command.body));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SchemeRequest request =
        request_from(std::string_view(reinterpret_cast<const char*>(data), size));
    int answers = 0;
    velto::handle_ipc_request(
        request, true,
        [](velto::CommandRequest command, velto::CommandResponder responder) {
            if (read_body(command)) {
                responder.reply(echo(command));
            }
        },
        velto::platform::SchemeResponder([&](velto::platform::SchemeResponse) { ++answers; }));
    quillmere::fuzz::check(answers == 1, "the request is answered exactly once");
    return 0;
}
