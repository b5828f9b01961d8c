/*
 * Checks read_notification_options against JSON text in two parameterized suites. In the accepted
 * suite, the read must succeed and a per-case lambda then inspects the result. In the refused
 * suite, the read must fail with an error that contains a given fragment. Each case's name field
 * becomes its test name through the generator lambda that ends each INSTANTIATE_TEST_SUITE_P.
 * Together the cases cover the object and array forms, nulls, repeated and unknown keys, the
 * signed 32-bit id range, lists, attachments and the three schedule variants.
 */
#include "plugins/notification/notification_options.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace velto {
namespace {

using Check = std::function<void(const NotificationOptions&)>;

// One input that must be read successfully. Its name becomes the gtest test name, so it must hold
// only letters, digits and underscores.
struct AcceptedCase {
    const char* name;
    const char* json;
    // Runs only after ReadsTheFields has asserted that the read succeeded, so it may inspect every
    // field directly.
    Check check;
};

class NotificationOptionsAccepted : public testing::TestWithParam<AcceptedCase> {};

TEST_P(NotificationOptionsAccepted, ReadsTheFields) {
    // The middle binding is named text although the struct field is json; both hold the raw JSON
    // source.
    const auto& [name, text, check] = GetParam();
    const auto read = read_notification_options(nlohmann::json::parse(text));
    // ASSERT ends the test here on failure and prints the reader's message, so check is never
    // handed an empty result.
    ASSERT_TRUE(read.has_value()) << read.error();
    check(*read);
}

// Takes an optional so that callers can pass either a string literal or std::nullopt.
void expect_title(const NotificationOptions& options, std::optional<std::string> title) {
    EXPECT_EQ(options.title, title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationOptionsAccepted,
    testing::Values(
        AcceptedCase{"NullStringsAreAbsent", R"({"title": null, "body": null, "sound": null})",
                     [](const auto& o) {
                         // A JSON null for a string field reads as an absent value, not as an
                         // empty string.
                         expect_title(o, std::nullopt);
                         EXPECT_EQ(o.body, std::nullopt);
                         EXPECT_EQ(o.sound, std::nullopt);
                     }},
        AcceptedCase{"TheLastOfARepeatedKeyCounts", R"({"title": "a", "body": "b", "title": "c"})",
                     [](const auto& o) { expect_title(o, "c"); }},
        AcceptedCase{"UnknownKeysAreIgnored", R"({"title": "T", "tag": 5, "data": {"x": null}})",
                     [](const auto& o) { expect_title(o, "T"); }},
        AcceptedCase{"TheArrayFormHoldsTheFieldsInOrder", R"([7, null, "T", "B"])",
                     [](const auto& o) {
                         // The array form is positional: index 0 is the id, index 2 the title and
                         // index 3 the body. A four-element array is accepted, so the fields after
                         // it may be left out.
                         EXPECT_EQ(o.id, 7);
                         expect_title(o, "T");
                         EXPECT_EQ(o.body, "B");
                     }},
        AcceptedCase{"TheArrayFormReachesTheLastField",
                     R"([1, null, null, null, null, null, null, null, null, false, "Glass", [],
                         null, null, null, [], {}, false, false, true])",
                     [](const auto& o) {
                         // This array has twenty elements: index 10 holds the sound and index 19,
                         // the last, holds silent. The refused case with 21 elements shows that
                         // twenty is the most the array form takes.
                         EXPECT_EQ(o.sound, "Glass");
                         EXPECT_TRUE(o.silent);
                     }},
        AcceptedCase{"IdsSpanSigned32Bits", R"({"id": -2147483648})",
                     [](const auto& o) { EXPECT_EQ(o.id, -2147483648); }},
        AcceptedCase{"FlagsListsAndExtra",
                     R"({"groupSummary": true, "inboxLines": ["a", "b"], "extra": {"k": [1]},
                         "ongoing": true, "autoCancel": true, "silent": true})",
                     [](const auto& o) {
                         // The camelCase JSON keys land in snake_case members, and extra keeps its
                         // JSON value as it was given.
                         EXPECT_TRUE(o.group_summary && o.ongoing && o.auto_cancel && o.silent);
                         EXPECT_EQ(o.inbox_lines, (std::vector<std::string>{"a", "b"}));
                         EXPECT_EQ(o.extra, nlohmann::json::parse(R"({"k": [1]})"));
                     }},
        AcceptedCase{"AttachmentsWithAbsoluteUrls",
                     R"({"attachments": [{"id": "a", "url": "https://cdn.example/a.png",
                                          "other": 1}]})",
                     [](const auto& o) {
                         // The size is asserted before [0] is read. The unknown key "other" inside
                         // an attachment is ignored, and url is parsed into an address whose host
                         // can be compared.
                         ASSERT_EQ(o.attachments.size(), 1u);
                         EXPECT_EQ(o.attachments[0].id, "a");
                         EXPECT_EQ(o.attachments[0].url.host, "cdn.example");
                     }},
        AcceptedCase{"AnAtSchedule",
                     R"({"schedule": {"at": {"date": "2026-12-16T11:00:00.000Z",
                                             "repeating": true, "allowWhileIdle": false}}})",
                     [](const auto& o) {
                         // The date string is kept unchanged, followed by repeating and
                         // allowWhileIdle in that order.
                         EXPECT_EQ(o.schedule, NotificationSchedule(ScheduleAt{
                                                   "2026-12-16T11:00:00.000Z", true, false}));
                     }},
        AcceptedCase{"AnIntervalScheduleIgnoresOtherCalendarKeys",
                     R"({"schedule": {"interval": {"interval": {"hour": 9, "minute": null,
                                                                "era": 1},
                                                   "allowWhileIdle": true}}})",
                     [](const auto& o) {
                         // A default CalendarFields with only hour set must compare equal. So the
                         // null minute leaves minute unset, and the unknown "era" key adds
                         // nothing.
                         CalendarFields calendar;
                         calendar.hour = 9;
                         const ScheduleInterval expected{calendar, true};
                         EXPECT_EQ(o.schedule, NotificationSchedule(expected));
                     }},
        AcceptedCase{"AnEveryScheduleIgnoresLetterCase",
                     R"({"schedule": {"every": {"interval": "TwoWeeks", "count": 3,
                                                "allowWhileIdle": false}}})",
                     [](const auto& o) {
                         // "TwoWeeks" reads as EveryKind::two_weeks with a count of 3.
                         EXPECT_EQ(o.schedule, NotificationSchedule(
                                                   ScheduleEvery{EveryKind::two_weeks, 3, false}));
                     }},
        AcceptedCase{"ANullScheduleIsAbsent", R"({"schedule": null})",
                     [](const auto& o) { EXPECT_EQ(o.schedule, std::nullopt); }}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One input that must be refused. The reason is matched as a substring of the error, not as the
// whole text.
struct RefusedCase {
    const char* name;
    const char* json;
    const char* reason;  // what the refusal's text holds
};

class NotificationOptionsRefused : public testing::TestWithParam<RefusedCase> {};

// Each refusal must fail, and its error text must name the offending field and problem.
TEST_P(NotificationOptionsRefused, GivesTheReason) {
    const auto& [name, text, reason] = GetParam();
    const auto read = read_notification_options(nlohmann::json::parse(text));
    // Stops the test before error() could be read from a successful result.
    ASSERT_FALSE(read.has_value());
    // A substring search lets the reader add context, such as a field path prefix like
    // "attachments: ", around the core message.
    EXPECT_NE(read.error().find(reason), std::string::npos) << read.error();
}

// 2147483648 is one past the largest signed 32-bit value, while -2147483648 is accepted above.
// Null is refused for id, the flags, inboxLines and extra, although null is accepted for strings
// and for schedule. A schedule object needs exactly one variant key.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotificationOptionsRefused,
    testing::Values(
        RefusedCase{"AString", R"("Hi")", "invalid type: string"},
        RefusedCase{"ANumber", "5", "invalid type: number"},
        RefusedCase{"NullForAFlag", R"({"silent": null})",
                    "silent: invalid type: null, expected a boolean"},
        RefusedCase{"NullForTheId", R"({"id": null})", "id: invalid value: null"},
        RefusedCase{"AFractionForTheId", R"({"id": 1.5})", "id: invalid value: 1.5"},
        RefusedCase{"AnIdBeyond32Bits", R"({"id": 2147483648})", "id: invalid value"},
        RefusedCase{"ANumberForTheTitle", R"({"title": 5})",
                    "title: invalid type: number, expected a string"},
        RefusedCase{"ANumberAmongTheInboxLines", R"({"inboxLines": ["a", 1]})", "inboxLines:"},
        RefusedCase{"NullForTheInboxLines", R"({"inboxLines": null})", "inboxLines:"},
        RefusedCase{"NullForExtra", R"({"extra": null})", "extra:"},
        RefusedCase{"AnAttachmentWithoutId", R"({"attachments": [{"url": "https://a.example/"}]})",
                    "attachments: missing field `id`"},
        RefusedCase{"AnAttachmentWithoutUrl", R"({"attachments": [{"id": "a"}]})",
                    "attachments: missing field `url`"},
        RefusedCase{"ARelativeAttachmentUrl",
                    R"({"attachments": [{"id": "a", "url": "/pictures/a.png"}]})",
                    "attachments: url:"},
        RefusedCase{"AnUnknownEveryKind",
                    R"({"schedule": {"every": {"interval": "FortNight", "count": 1,
                                               "allowWhileIdle": false}}})",
                    "unknown every kind 'FortNight'"},
        RefusedCase{"AnUnknownVariant", R"({"schedule": {"daily": {}}})",
                    "unknown variant `daily`"},
        RefusedCase{"NoVariant", R"({"schedule": {}})", "exactly one"},
        RefusedCase{"TwoVariants", R"({"schedule": {"at": {}, "every": {}}})", "exactly one"},
        RefusedCase{"ADateThatIsNoDay",
                    R"({"schedule": {"at": {"date": "2026-02-30T10:00:00Z", "repeating": false,
                                            "allowWhileIdle": false}}})",
                    "date:"},
        RefusedCase{"AnAtScheduleMissingAField",
                    R"({"schedule": {"at": {"date": "2026-02-03T10:00:00Z",
                                            "allowWhileIdle": false}}})",
                    "missing field `repeating`"},
        RefusedCase{"ACalendarFieldOutOfRange",
                    R"({"schedule": {"interval": {"interval": {"month": 13},
                                                  "allowWhileIdle": false}}})",
                    "month"},
        RefusedCase{"ANegativeEveryCount",
                    R"({"schedule": {"every": {"interval": "day", "count": -1,
                                               "allowWhileIdle": false}}})",
                    "count:"},
        RefusedCase{"NullForTheIdInTheArrayForm", "[null]", "id: invalid value: null"},
        RefusedCase{"AnArrayOfMoreThanTheFields",
                    "[1,null,null,null,null,null,null,null,null,false,null,[],null,null,null,[],"
                    "{},false,false,false,0]",
                    "invalid length 21"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace velto
