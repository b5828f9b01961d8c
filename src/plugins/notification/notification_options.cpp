/*
 * Reads the "options" JSON of a notification into NotificationOptions, one field at a time,
 * through a table of key and reader pairs. Each reader checks one JSON value, writes it into its
 * slot of the options and returns the reason when it fails; read_field puts the key in front of
 * that reason. read_notification_options walks the table against an object by key or against an
 * array by position, so the table's order is the order of the array form. Reading stops at the
 * first failing field.
 */
#include "plugins/notification/notification_options.hpp"

#include <array>
#include <limits>
#include <random>
#include <string_view>

namespace velto {

namespace {

using Reason = std::string;
using Read = std::expected<void, Reason>;
using FieldReader = Read (*)(const nlohmann::json&, NotificationOptions&);

// Builds text such as "invalid type: number, expected a string", using the library's name for the
// JSON type.
Reason invalid_type(const nlohmann::json& value, std::string_view expected) {
    return "invalid type: " + std::string(value.type_name()) + ", expected " +
           std::string(expected);
}

std::expected<std::string, Reason> text(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::unexpected(invalid_type(value, "a string"));
    }
    return value.get<std::string>();
}

// Slot points at one optional string member, so one template serves every text field; null clears
// the slot to absent instead of failing.
template <std::optional<std::string> NotificationOptions::*Slot>
Read optional_text(const nlohmann::json& value, NotificationOptions& options) {
    if (value.is_null()) {
        options.*Slot = std::nullopt;
        return {};
    }
    auto read = text(value);
    if (!read) {
        return std::unexpected(read.error());
    }
    options.*Slot = std::move(*read);
    return {};
}

// Unlike the text fields, flags take no null: anything but true or false fails, so a null "silent"
// reports an invalid type.
template <bool NotificationOptions::*Slot>
Read flag(const nlohmann::json& value, NotificationOptions& options) {
    if (!value.is_boolean()) {
        return std::unexpected(invalid_type(value, "a boolean"));
    }
    options.*Slot = value.get<bool>();
    return {};
}

Read read_id(const nlohmann::json& value, NotificationOptions& options) {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // The library keeps non-negative integers as unsigned and negative ones as signed, so each
    // kind is checked against its own bound, and floats fail both tests. For 3000000000 the
    // unsigned test fails against 2147483647; for -5 the signed test passes.
    const bool fits = (value.is_number_unsigned() && value.get<std::uint64_t>() <= high) ||
                      (value.is_number_integer() && !value.is_number_unsigned() &&
                       value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high);
    if (!fits) {
        return std::unexpected("invalid value: " + value.dump() + ", expected i32");
    }
    // Any integer that passed the range test fits in int64, so reading it as int64 and then
    // narrowing keeps its value.
    options.id = static_cast<std::int32_t>(value.get<std::int64_t>());
    return {};
}

// Null clears the schedule; any other value must pass the schedule reader, whose reason is passed
// on as it is.
Read read_schedule(const nlohmann::json& value, NotificationOptions& options) {
    if (value.is_null()) {
        options.schedule = std::nullopt;
        return {};
    }
    auto schedule = read_notification_schedule(value);
    if (!schedule) {
        return std::unexpected(schedule.error());
    }
    options.schedule = std::move(*schedule);
    return {};
}

// The lines are gathered into a local vector first, so a bad element leaves inbox_lines as it was
// before this field.
Read read_inbox_lines(const nlohmann::json& value, NotificationOptions& options) {
    if (!value.is_array()) {
        return std::unexpected(invalid_type(value, "an array of strings"));
    }
    std::vector<std::string> lines;
    for (const auto& line : value) {
        auto read = text(line);
        if (!read) {
            return std::unexpected(read.error());
        }
        lines.push_back(std::move(*read));
    }
    options.inbox_lines = std::move(lines);
    return {};
}

std::expected<NotificationAttachment, Reason> attachment(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "an object with `id` and `url`"));
    }
    const auto id = value.find("id");
    const auto url = value.find("url");
    // When both fields are missing, the reason names `id`.
    if (id == value.end() || url == value.end()) {
        return std::unexpected(std::string("missing field `") + (id == value.end() ? "id" : "url") +
                               "`");
    }
    auto id_text = text(*id);
    auto url_text = text(*url);
    // Both are read before either is checked, so when both fail the reason is the one for the id.
    if (!id_text || !url_text) {
        return std::unexpected(!id_text ? id_text.error() : url_text.error());
    }
    // The url text must parse as a web address; the parser's message is reported after "url: ".
    auto parsed = parse_web_address(*url_text);
    if (!parsed) {
        return std::unexpected("url: " + parsed.error().message);
    }
    return NotificationAttachment{std::move(*id_text), std::move(*parsed)};
}

Read read_attachments(const nlohmann::json& value, NotificationOptions& options) {
    if (!value.is_array()) {
        return std::unexpected(invalid_type(value, "an array of attachments"));
    }
    std::vector<NotificationAttachment> attachments;
    for (const auto& item : value) {
        auto read = attachment(item);
        if (!read) {
            return std::unexpected(read.error());
        }
        attachments.push_back(std::move(*read));
    }
    options.attachments = std::move(attachments);
    return {};
}

// Any object is kept whole as given; none of its keys is checked.
Read read_extra(const nlohmann::json& value, NotificationOptions& options) {
    if (!value.is_object()) {
        return std::unexpected(invalid_type(value, "an object"));
    }
    options.extra = value;
    return {};
}

struct Field {
    std::string_view key;
    FieldReader read;
};

using O = NotificationOptions;

// In the order of the array form.
constexpr std::array kFields{
    Field{"id", read_id},
    Field{"channelId", optional_text<&O::channel_id>},
    Field{"title", optional_text<&O::title>},
    Field{"body", optional_text<&O::body>},
    Field{"schedule", read_schedule},
    Field{"largeBody", optional_text<&O::large_body>},
    Field{"summary", optional_text<&O::summary>},
    Field{"actionTypeId", optional_text<&O::action_type_id>},
    Field{"group", optional_text<&O::group>},
    Field{"groupSummary", flag<&O::group_summary>},
    Field{"sound", optional_text<&O::sound>},
    Field{"inboxLines", read_inbox_lines},
    Field{"icon", optional_text<&O::icon>},
    Field{"largeIcon", optional_text<&O::large_icon>},
    Field{"iconColor", optional_text<&O::icon_color>},
    Field{"attachments", read_attachments},
    Field{"extra", read_extra},
    Field{"ongoing", flag<&O::ongoing>},
    Field{"autoCancel", flag<&O::auto_cancel>},
    Field{"silent", flag<&O::silent>},
};

// Puts the key in front of the reader's reason, so a numeric title gives "title: invalid type:
// number, expected a string".
Read read_field(const Field& field, const nlohmann::json& value, NotificationOptions& options) {
    auto read = field.read(value, options);
    if (!read) {
        return std::unexpected(std::string(field.key) + ": " + read.error());
    }
    return {};
}

// The unsigned random value is narrowed to int32, so the id can be negative.
std::int32_t random_id() {
    std::random_device source;
    return static_cast<std::int32_t>(source());
}

}  // namespace

std::expected<NotificationOptions, std::string> read_notification_options(
    const nlohmann::json& value) {
    NotificationOptions options;
    // Set before the fields are read, so a page that gives no "id" keeps the random one, while a
    // given id overwrites it.
    options.id = random_id();
    if (value.is_object()) {
        // Keys missing from the object are skipped, and keys not in the table are never looked up,
        // which is how unknown keys are ignored.
        for (const auto& field : kFields) {
            const auto found = value.find(field.key);
            if (found == value.end()) {
                continue;
            }
            if (auto read = read_field(field, *found, options); !read) {
                return std::unexpected(read.error());
            }
        }
        return options;
    }
    if (value.is_array()) {
        // Shorter arrays are accepted and the trailing fields keep their defaults; an array of 21
        // values against the 20 fields fails here.
        if (value.size() > kFields.size()) {
            return std::unexpected("invalid length " + std::to_string(value.size()) +
                                   ", expected at most " + std::to_string(kFields.size()) +
                                   " values");
        }
        // Position i feeds the i-th row of the table, so value[2] is read as the title.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto read = read_field(kFields[i], value[i], options); !read) {
                return std::unexpected(read.error());
            }
        }
        return options;
    }
    // Strings, numbers, booleans and null all end here.
    return std::unexpected(invalid_type(value, "the notification options"));
}

}  // namespace velto
