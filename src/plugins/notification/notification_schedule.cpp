/*
 * Reads a notification schedule from JSON into one of three variants: a fixed date ("at"),
 * calendar fields ("interval") or a repeat every count of a unit ("every").
 * read_notification_schedule takes the object's single key, finds its reader in a small table and
 * puts "schedule: <key>: " in front of any reason. Each reader requires its members through member
 * and flag, which report missing fields and wrong types. The calendar reader checks each field
 * against its range from a table.
 */
#include "plugins/notification/notification_schedule.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <string_view>

#include "shell/commands/command_arguments.hpp"
#include "support/date_time_text.hpp"

namespace velto {

namespace {

using Reason = std::string;

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " +
           std::string(expected);
}

// The member `key` of `object`, which must be there.
std::expected<const nlohmann::json*, Reason> member(const nlohmann::json& object,
                                                    std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return std::unexpected("missing field `" + std::string(key) + "`");
    }
    // The pointer points into object, so it is valid only while object lives.
    return &*found;
}

// A missing key gives "missing field `repeating`", while a wrong type gets the key in front, as in
// "repeating: invalid type: string, expected a boolean".
std::expected<bool, Reason> flag(const nlohmann::json& object, std::string_view key) {
    auto value = member(object, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!(*value)->is_boolean()) {
        return std::unexpected(std::string(key) + ": " + invalid_type(**value, "a boolean"));
    }
    return (*value)->get<bool>();
}

std::expected<ScheduleAt, Reason> read_at(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "an object"));
    }
    auto date = member(value, "date");
    if (!date) {
        return std::unexpected(date.error());
    }
    // A date that is not a string gets the same message as badly formed text.
    if (!(*date)->is_string() || !is_date_time_text((*date)->get_ref<const std::string&>())) {
        return std::unexpected("date: expected a date and time such as 2026-01-31T09:30:00Z");
    }
    // Both flags are read before either is checked, so when both fail the reason is the one for
    // "repeating".
    auto repeating = flag(value, "repeating");
    auto idle = flag(value, "allowWhileIdle");
    if (!repeating || !idle) {
        return std::unexpected(!repeating ? repeating.error() : idle.error());
    }
    return ScheduleAt{(*date)->get<std::string>(), *repeating, *idle};
}

struct CalendarField {
    std::string_view key;
    std::optional<std::int32_t> CalendarFields::*slot;
    std::int32_t low;
    std::int32_t high;
};

// The year takes any int32 value, so its range check only keeps it within int32.
constexpr std::int32_t kAnyYearLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kAnyYearHigh = std::numeric_limits<std::int32_t>::max();

// Each row names a key, the optional member it fills and its inclusive range.
constexpr std::array kCalendarFields{
    CalendarField{"year", &CalendarFields::year, kAnyYearLow, kAnyYearHigh},
    CalendarField{"month", &CalendarFields::month, 1, 12},
    CalendarField{"day", &CalendarFields::day, 1, 31},
    CalendarField{"weekday", &CalendarFields::weekday, 1, 7},
    CalendarField{"hour", &CalendarFields::hour, 0, 23},
    CalendarField{"minute", &CalendarFields::minute, 0, 59},
    CalendarField{"second", &CalendarFields::second, 0, 59},
};

// A JSON integer comes back as int64 when it fits. Floats, strings and unsigned values above the
// int64 maximum give none, so they fail as invalid values: 12 gives 12, while 12.5 gives none.
std::optional<std::int64_t> whole_number(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

std::expected<CalendarFields, Reason> read_calendar(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected("interval: " + invalid_type(value, "an object"));
    }
    CalendarFields fields;
    for (const auto& field : kCalendarFields) {
        const auto found = value.find(field.key);
        // A missing or null key leaves its field absent, so an empty object is a valid interval
        // with every field unset.
        if (found == value.end() || found->is_null()) {
            continue;
        }
        const auto number = whole_number(*found);
        // For example, a month of 13 gives "interval: month: invalid value: 13, expected a whole
        // number from 1 to 12".
        if (!number || *number < field.low || *number > field.high) {
            return std::unexpected("interval: " + std::string(field.key) + ": invalid value: " +
                                   found->dump() + ", expected a whole number from " +
                                   std::to_string(field.low) + " to " + std::to_string(field.high));
        }
        // A value within its row's range fits in int32, so the cast keeps it.
        fields.*field.slot = static_cast<std::int32_t>(*number);
    }
    return fields;
}

std::expected<ScheduleInterval, Reason> read_interval(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "an object"));
    }
    auto interval = member(value, "interval");
    if (!interval) {
        return std::unexpected(interval.error());
    }
    auto calendar = read_calendar(**interval);
    if (!calendar) {
        return std::unexpected(calendar.error());
    }
    auto idle = flag(value, "allowWhileIdle");
    if (!idle) {
        return std::unexpected(idle.error());
    }
    return ScheduleInterval{*calendar, *idle};
}

// The names are lower case, and matching folds only the page's text, so "TwoWeeks" finds
// two_weeks.
constexpr std::array<std::pair<std::string_view, EveryKind>, 8> kEveryKinds{{
    {"year", EveryKind::year},
    {"month", EveryKind::month},
    {"twoweeks", EveryKind::two_weeks},
    {"week", EveryKind::week},
    {"day", EveryKind::day},
    {"hour", EveryKind::hour},
    {"minute", EveryKind::minute},
    {"second", EveryKind::second},
}};

bool equal_ignoring_case(std::string_view text, std::string_view lower) {
    // ranges::equal also compares the lengths, so "days" does not match "day".
    return std::ranges::equal(text, lower, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::expected<EveryKind, Reason> every_kind(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::unexpected("interval: " + invalid_type(value, "a string"));
    }
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& [name, kind] : kEveryKinds) {
        if (equal_ignoring_case(text, name)) {
            return kind;
        }
    }
    return std::unexpected("unknown every kind '" + text + "'");
}

std::expected<ScheduleEvery, Reason> read_every(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "an object"));
    }
    auto interval = member(value, "interval");
    if (!interval) {
        return std::unexpected(interval.error());
    }
    auto kind = every_kind(**interval);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    auto count_value = member(value, "count");
    if (!count_value) {
        return std::unexpected(count_value.error());
    }
    // json_to_u32 decides which counts are accepted; its reason is reported after "count: ".
    auto count = json_to_u32(**count_value);
    if (!count) {
        return std::unexpected("count: " + count.error());
    }
    auto idle = flag(value, "allowWhileIdle");
    if (!idle) {
        return std::unexpected(idle.error());
    }
    return ScheduleEvery{*kind, *count, *idle};
}

// Lifts one variant reader's result into the schedule variant and passes a failure's reason
// through.
template <class Variant>
std::expected<NotificationSchedule, Reason> widen(std::expected<Variant, Reason> read) {
    if (!read) {
        return std::unexpected(read.error());
    }
    return NotificationSchedule(std::move(*read));
}

using VariantReader = std::expected<NotificationSchedule, Reason> (*)(const nlohmann::json&);

// The lambdas capture nothing, so they convert to the function pointer type and the table can be
// constexpr.
constexpr std::array<std::pair<std::string_view, VariantReader>, 3> kVariants{{
    {"at", [](const nlohmann::json& v) { return widen(read_at(v)); }},
    {"interval", [](const nlohmann::json& v) { return widen(read_interval(v)); }},
    {"every", [](const nlohmann::json& v) { return widen(read_every(v)); }},
}};

}  // namespace

std::expected<NotificationSchedule, std::string> read_notification_schedule(
    const nlohmann::json& value) {
    // Exactly one key is required, so both {} and an object holding "at" and "every" fail here
    // before any variant is tried.
    if (!value.is_object() || value.size() != 1) {
        return std::unexpected(
            "schedule: expected an object with exactly one of `at`, `interval`, `every`");
    }
    const auto entry = value.begin();
    const std::string& name = entry.key();
    const nlohmann::json& body = entry.value();
    // The variant name must match exactly, with case, unlike the every kinds; a bad kind reads
    // "schedule: every: unknown every kind 'fortnight'".
    for (const auto& [variant, read] : kVariants) {
        if (name == variant) {
            auto schedule = read(body);
            if (!schedule) {
                return std::unexpected("schedule: " + name + ": " + schedule.error());
            }
            return schedule;
        }
    }
    // For example, {"on": 1} gives "schedule: unknown variant `on`, expected one of `at`,
    // `interval`, `every`".
    return std::unexpected("schedule: unknown variant `" + name +
                           "`, expected one of `at`, `interval`, `every`");
}

}  // namespace velto
