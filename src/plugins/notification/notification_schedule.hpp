// When a notification should come: read and checked, though this desktop delivers at once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace velto {

struct ScheduleAt {
    std::string date;  // a date and time text
    bool repeating = false;
    bool allow_while_idle = false;
    bool operator==(const ScheduleAt&) const = default;
};

struct CalendarFields {
    std::optional<std::int32_t> year;
    std::optional<std::int32_t> month;
    std::optional<std::int32_t> day;
    std::optional<std::int32_t> weekday;
    std::optional<std::int32_t> hour;
    std::optional<std::int32_t> minute;
    std::optional<std::int32_t> second;
    bool operator==(const CalendarFields&) const = default;
};

struct ScheduleInterval {
    CalendarFields interval;
    bool allow_while_idle = false;
    bool operator==(const ScheduleInterval&) const = default;
};

enum class EveryKind { year, month, two_weeks, week, day, hour, minute, second };

struct ScheduleEvery {
    EveryKind interval = EveryKind::day;
    std::uint32_t count = 0;
    bool allow_while_idle = false;
    bool operator==(const ScheduleEvery&) const = default;
};

using NotificationSchedule = std::variant<ScheduleAt, ScheduleInterval, ScheduleEvery>;

// An object with exactly one key naming its variant; the reason when it is malformed.
std::expected<NotificationSchedule, std::string> read_notification_schedule(
    const nlohmann::json& value);

}  // namespace velto
