/*
 * Parses release dates at fixed positions into ReleaseDate and writes them back in one normal
 * form. read_release_date checks each field in order and reports the first one that fails by name.
 * write_release_date normalises the result, so "2026-05-01t12:30:00.250+00:00" comes out as
 * "2026-05-01T12:30:00.25Z".
 */
#include "plugins/updater/release_date.hpp"

#include <cstdio>

namespace velto {
namespace {

// Reads exactly `width` digits at `at`.
bool read_digits(std::string_view text, std::size_t at, std::size_t width, int& value) {
    // Running past the end fails rather than reading out of range.
    if (at + width > text.size()) {
        return false;
    }
    // `value` is overwritten even when a non-digit later makes the read fail.
    value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

bool is_leap(int year) {
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must be 1 to 12; the month check runs before the day check calls this.
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

std::unexpected<std::string> component(std::string_view name) {
    return std::unexpected("the '" + std::string(name) + "' component could not be parsed");
}

}  // namespace

std::expected<ReleaseDate, std::string> read_release_date(std::string_view text) {
    ReleaseDate date;
    // Fixed positions of "YYYY-MM-DDTHH:MM:SS".
    if (!read_digits(text, 0, 4, date.year)) {
        return component("year");
    }
    // Each size test comes before the separator is indexed, so a short text fails at the first
    // missing field.
    if (text.size() < 5 || text[4] != '-' || !read_digits(text, 5, 2, date.month) ||
        date.month < 1 || date.month > 12) {
        return component("month");
    }
    // The day bound depends on the parsed year: "2025-02-29" fails as "day", "2024-02-29" passes.
    if (text.size() < 8 || text[7] != '-' || !read_digits(text, 8, 2, date.day) || date.day < 1 ||
        date.day > days_in_month(date.year, date.month)) {
        return component("day");
    }
    if (text.size() < 11 || (text[10] != 'T' && text[10] != 't')) {
        return component("separator");
    }
    // read_digits checks its own bounds, so no size test is needed here.
    if (!read_digits(text, 11, 2, date.hour) || date.hour > 23) {
        return component("hour");
    }
    if (text.size() < 14 || text[13] != ':' || !read_digits(text, 14, 2, date.minute) ||
        date.minute > 59) {
        return component("minute");
    }
    // A leap second ("…:60") is rejected as "second".
    if (text.size() < 17 || text[16] != ':' || !read_digits(text, 17, 2, date.second) ||
        date.second > 59) {
        return component("second");
    }
    std::size_t at = 19;
    // The fraction is optional and kept as text, trailing zeros included; a lone "." or more than
    // nine digits fails.
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            date.fraction += text[at++];
        }
        if (date.fraction.empty() || date.fraction.size() > 9) {
            return component("subsecond");
        }
    }
    const auto offset = text.substr(at);
    // The offset must be the whole remainder: a text with no offset fails as "offset", since the
    // empty remainder is not six characters.
    if (offset == "Z" || offset == "z") {
        return date;
    }
    int hours = 0;
    int minutes = 0;
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') ||
        !read_digits(offset, 1, 2, hours) || offset[3] != ':' ||
        !read_digits(offset, 4, 2, minutes) || hours > 23 || minutes > 59) {
        return component("offset");
    }
    // "-05:30" gives -330; "+00:00" and "-00:00" both give 0, like "Z".
    date.offset_minutes = (offset[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return date;
}

std::string write_release_date(const ReleaseDate& date) {
    char head[64];
    std::snprintf(head, sizeof head, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                  date.day, date.hour, date.minute, date.second);
    std::string text = head;
    auto fraction = date.fraction;
    // "250" is written as ".25"; "000" writes no fraction at all.
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += "." + fraction;
    }
    // Every zero offset is written as "Z", whatever form it was read from.
    if (date.offset_minutes == 0) {
        return text + "Z";
    }
    const int magnitude = date.offset_minutes < 0 ? -date.offset_minutes : date.offset_minutes;
    char offset[16];
    // -330 gives "-05:30"; the "% 100" keeps the hour field to two digits.
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", date.offset_minutes < 0 ? '-' : '+',
                  magnitude / 60 % 100, magnitude % 60);
    return text + offset;
}

}  // namespace velto
