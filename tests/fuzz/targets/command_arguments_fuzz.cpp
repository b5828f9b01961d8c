// A command's arguments read by key: the key on the first line, the body after (a JSON text,
// or raw bytes when it does not parse, as an octet-stream call sends them). Every converter
// runs on the value, as required and as optional argument.
#include <string_view>

#include "fuzz_target.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/window_commands/argument_forms.hpp"

namespace {

velto::CommandBody body_of(std::string_view text) {
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    return json;
}

template <class Convert>
void read_both_ways(const velto::Invocation& invocation, std::string_view key, Convert convert) {
    (void)velto::required_argument(invocation, key, convert);
    (void)velto::optional_argument(invocation, key, convert);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string_view key = input.substr(0, end);
    velto::Invocation invocation;
    invocation.command = "fuzz";
    invocation.body =
        body_of(end == std::string_view::npos ? std::string_view{} : input.substr(end + 1));
    read_both_ways(invocation, key, velto::json_to_string);
    read_both_ways(invocation, key, velto::json_to_u32);
    read_both_ways(invocation, key, velto::json_to_i64);
    read_both_ways(invocation, key, velto::json_to_number);
    read_both_ways(invocation, key, velto::json_to_bool);
    read_both_ways(invocation, key, velto::json_to_object);
    return 0;
}
