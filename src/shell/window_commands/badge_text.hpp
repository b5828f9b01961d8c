// The dock badge's label for a count: its decimal text ("0" is shown, not cleared); none
// clears the badge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velto {

std::optional<std::string> badge_text_for_count(std::optional<std::int64_t> count);

}  // namespace velto
