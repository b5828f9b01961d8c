// The options object of a page's window request, through the readers and on to the window
// and web-view descriptions the shell builds from it.
#include <string_view>

#include "context/read_window_settings.hpp"
#include "fuzz_target.hpp"
#include "shell/window_commands/argument_forms.hpp"
#include "shell/windows/window_from_settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = nlohmann::json::parse(
        std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
    if (value.is_discarded()) {
        return 0;
    }
    const auto options = velto::json_to_object(value);
    if (!options) {
        return 0;
    }
    const auto settings = quillmere::read_window_settings(*options);
    if (settings) {
        (void)velto::window_request_from_settings(*settings, std::nullopt);
    }
    return 0;
}
