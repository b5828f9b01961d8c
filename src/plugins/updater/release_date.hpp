// Release dates of the update feed: RFC 3339 date-times, read and written again.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velto {

struct ReleaseDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::string fraction;    // digits after the decimal point, as given
    int offset_minutes = 0;  // east of UTC

    bool operator==(const ReleaseDate&) const = default;
};

// "2026-05-01T12:30:00Z", "2026-05-01t12:30:00.25+02:00"; the reason when it is not one.
std::expected<ReleaseDate, std::string> read_release_date(std::string_view text);

// Normal form: upper-case "T", fraction without trailing zeros, "Z" for a zero offset.
std::string write_release_date(const ReleaseDate& date);

}  // namespace velto
