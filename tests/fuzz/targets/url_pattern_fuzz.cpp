// An origin pattern on the first line, an address to match against it after.
#include <string_view>

#include "fuzz_target.hpp"
#include "support/url_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const auto pattern = velto::parse_origin_pattern(input.substr(0, end));
    if (!pattern || end == std::string_view::npos) {
        return 0;
    }
    if (const auto url = velto::parse_web_address(input.substr(end + 1))) {
        (void)pattern->matches(*url);
    }
    return 0;
}
