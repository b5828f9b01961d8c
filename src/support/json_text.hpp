// JSON writing that cannot fail on the bridge's way back to a page.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace velto {

// Text that is not UTF-8 is written with replacement characters instead of throwing: an
// answer must reach the page whatever a command put into it.
inline std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velto
