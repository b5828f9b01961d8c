// Web addresses from pages and headers. A parsed address written out parses back to itself.
#include <string_view>

#include "fuzz_target.hpp"
#include "support/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto url =
        velto::parse_web_address(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!url) {
        return 0;
    }
    const std::string written = url->serialize();
    const auto again = velto::parse_web_address(written);
    quillmere::fuzz::check(again.has_value(), "a written address parses");
    quillmere::fuzz::check(*again == *url, "a written address parses back to itself");
    (void)url->origin();
    return 0;
}
