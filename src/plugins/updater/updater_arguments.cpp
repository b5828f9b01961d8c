/*
 * Converts a JSON timeout argument into milliseconds.
 */
#include "plugins/updater/updater_arguments.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "support/json_text.hpp"

namespace velto {

std::expected<std::chrono::milliseconds, std::string> json_to_timeout(const nlohmann::json& value) {
    using Rep = std::chrono::milliseconds::rep;
    constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max());
    // Unsigned values above the duration's maximum are clamped to it, so 2^64-1 becomes the
    // largest millisecond count.
    if (value.is_number_unsigned()) {
        return std::chrono::milliseconds(
            static_cast<Rep>(std::min(value.get<std::uint64_t>(), kLongest)));
    }
    // Negative integers and every floating value, even 1.0, fall through to the error text.
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
        return std::chrono::milliseconds(value.get<std::int64_t>());
    }
    return std::unexpected("invalid value: " + to_json_text(value) + ", expected u64");
}

}  // namespace velto
