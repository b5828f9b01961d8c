// What a page sends as the "options" of "notify", read field by field. Only the title, the
// body and the sound reach this desktop; the rest is checked and kept for completeness.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/notification/notification_schedule.hpp"
#include "support/url.hpp"

namespace velto {

struct NotificationAttachment {
    std::string id;
    Url url;
    bool operator==(const NotificationAttachment&) const = default;
};

struct NotificationOptions {
    std::int32_t id = 0;  // random when the page gives none
    std::optional<std::string> channel_id;
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<NotificationSchedule> schedule;
    std::optional<std::string> large_body;
    std::optional<std::string> summary;
    std::optional<std::string> action_type_id;
    std::optional<std::string> group;
    bool group_summary = false;
    std::optional<std::string> sound;
    std::vector<std::string> inbox_lines;
    std::optional<std::string> icon;
    std::optional<std::string> large_icon;
    std::optional<std::string> icon_color;
    std::vector<NotificationAttachment> attachments;
    nlohmann::json extra = nlohmann::json::object();
    bool ongoing = false;
    bool auto_cancel = false;
    bool silent = false;
};

// An object (unknown keys ignored), or an array of the values in field order; string fields
// and the schedule take null as absent, the others do not. The reason when it is malformed.
std::expected<NotificationOptions, std::string> read_notification_options(
    const nlohmann::json& value);

}  // namespace velto
