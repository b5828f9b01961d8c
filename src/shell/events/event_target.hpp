// Whom an event is for, and which listeners it reaches.
#pragma once

#include <optional>
#include <string>

namespace velto {

struct EventTarget {
    enum class Kind { any, any_label, window, webview, webview_window };
    Kind kind = Kind::any;
    std::string label;  // empty for Kind::any

    static EventTarget any() { return {}; }
    static EventTarget window(std::string label) { return {Kind::window, std::move(label)}; }
    static EventTarget webview(std::string label) { return {Kind::webview, std::move(label)}; }

    bool operator==(const EventTarget&) const = default;
};

// Reads the page form {"kind": "Any"|"AnyLabel"|"Window"|"Webview"|"WebviewWindow",
// "label"?: text}; none for another kind, or a labelled kind without a label.
std::optional<EventTarget> parse_event_target_kind(std::string_view kind,
                                                   std::optional<std::string> label);

// Whether an event sent to `sent_to` reaches a listener that listens on `listener`.
bool event_reaches(const EventTarget& sent_to, const EventTarget& listener);

}  // namespace velto
