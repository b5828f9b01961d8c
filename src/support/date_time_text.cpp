/*
 * Checks that text is an RFC 3339 date-time. A Reader walks the text left to right, each step
 * taking fixed-width digits or one character from a set, and is_date_time_text stops at the first
 * mismatch. The date must exist in the calendar, seconds may be 60, fractions of any length pass,
 * and the text must end right after the Z or the numeric offset.
 */
#include "support/date_time_text.hpp"

#include <chrono>
#include <optional>

namespace velto {

namespace {

class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Exactly `digits` decimal digits, within [low, high].
    std::optional<int> number(int digits, int low, int high) {
        // Digits are taken even when the value then falls out of range, but the caller gives up at
        // that point, so the position no longer matters.
        if (text_.size() < static_cast<std::size_t>(digits)) {
            return std::nullopt;
        }
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = text_[static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        text_.remove_prefix(static_cast<std::size_t>(digits));
        if (value < low || value > high) {
            return std::nullopt;
        }
        return value;
    }

    bool take(std::string_view choices) {
        if (text_.empty() || choices.find(text_.front()) == std::string_view::npos) {
            return false;
        }
        text_.remove_prefix(1);
        return true;
    }

    // True only when at least one digit was taken, so a "." with nothing after it fails.
    bool skip_digits() {
        const auto count = text_.find_first_not_of("0123456789");
        const auto taken = count == std::string_view::npos ? text_.size() : count;
        text_.remove_prefix(taken);
        return taken > 0;
    }

    bool at_end() const { return text_.empty(); }

  private:
    std::string_view text_;
};

// year_month_day::ok rejects days past the month's end: 2023-02-29 fails, 2024-02-29 passes.
bool is_real_date(int year, int month, int day) {
    return std::chrono::year_month_day(std::chrono::year(year),
                                       std::chrono::month(static_cast<unsigned>(month)),
                                       std::chrono::day(static_cast<unsigned>(day)))
        .ok();
}

}  // namespace

bool is_date_time_text(std::string_view text) {
    Reader reader(text);
    const auto year = reader.number(4, 0, 9999);
    if (!year || !reader.take("-")) {
        return false;
    }
    const auto month = reader.number(2, 1, 12);
    if (!month || !reader.take("-")) {
        return false;
    }
    const auto day = reader.number(2, 1, 31);
    if (!day || !is_real_date(*year, *month, *day) || !reader.take("Tt")) {
        return false;
    }
    // Seconds allow 60 for a leap second; the date itself is not checked for having one.
    if (!reader.number(2, 0, 23) || !reader.take(":") || !reader.number(2, 0, 59) ||
        !reader.take(":") || !reader.number(2, 0, 60)) {
        return false;
    }
    if (reader.take(".") && !reader.skip_digits()) {
        return false;
    }
    // Lowercase "t" and "z" are accepted like uppercase.
    if (reader.take("Zz")) {
        return reader.at_end();
    }
    if (!reader.take("+-") || !reader.number(2, 0, 23) || !reader.take(":") ||
        !reader.number(2, 0, 59)) {
        return false;
    }
    return reader.at_end();
}

}  // namespace velto
