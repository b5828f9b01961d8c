/*
 * Checks that is_date_time_text accepts only full date-times. A "T" separator of either case,
 * seconds, and "Z" or a numeric offset are required; a fraction needs digits, and trailing text is
 * refused. Dates must exist: February 29 only in a leap year, no month 13 or hour 24, while second
 * 60 passes.
 */
#include "support/date_time_text.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

struct DateCase {
    const char* text;
    bool valid;
};

class DateTimeText : public testing::TestWithParam<DateCase> {};

TEST_P(DateTimeText, AcceptsRealDatesAndTimesOnly) {
    EXPECT_EQ(is_date_time_text(GetParam().text), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeText,
    testing::Values(
        DateCase{"2026-12-16T11:00:00.000Z", true}, DateCase{"2026-12-16t11:00:00z", true},
        DateCase{"2026-12-16T11:00:00+01:30", true}, DateCase{"2024-02-29T23:59:60-08:00", true},
        DateCase{"2023-02-29T10:00:00Z", false}, DateCase{"2026-13-01T10:00:00Z", false},
        DateCase{"2026-12-16T24:00:00Z", false}, DateCase{"2026-12-16T11:00:00", false},
        DateCase{"2026-12-16T11:00:00.Z", false}, DateCase{"2026-12-16 11:00:00Z", false},
        DateCase{"2026-12-16T11:00:00Z ", false}, DateCase{"", false}));

}  // namespace
}  // namespace velto
