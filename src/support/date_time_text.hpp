// Date and time texts in the internet form "2026-12-16T11:00:00.000Z" or with an offset
// "+01:00", as page scripts write them (Date.prototype.toJSON).
#pragma once

#include <string_view>

namespace velto {

// True for a real calendar date and time of day; a leap second ":60" is accepted.
bool is_date_time_text(std::string_view text);

}  // namespace velto
