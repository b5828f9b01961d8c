#include "shell/events/event_target.hpp"

#include <array>
#include <utility>

namespace velto {

namespace {

using Kind = EventTarget::Kind;

constexpr std::array<std::pair<std::string_view, Kind>, 5> kKindNames{{
    {"Any", Kind::any},
    {"AnyLabel", Kind::any_label},
    {"Window", Kind::window},
    {"Webview", Kind::webview},
    {"WebviewWindow", Kind::webview_window},
}};

// Which listener kinds an event sent to a labelled target of this kind reaches (besides
// listeners on any target and on any kind of that label).
bool kind_reaches(Kind sent, Kind listener) {
    switch (sent) {
        case Kind::window:
            return listener == Kind::window || listener == Kind::webview_window;
        case Kind::webview:
            return listener == Kind::webview || listener == Kind::webview_window;
        case Kind::webview_window:
            return listener == Kind::window || listener == Kind::webview ||
                   listener == Kind::webview_window;
        case Kind::any_label:
            return true;
        case Kind::any:
            return true;
    }
    return false;
}

}  // namespace

std::optional<EventTarget> parse_event_target_kind(std::string_view kind,
                                                   std::optional<std::string> label) {
    for (const auto& [name, value] : kKindNames) {
        if (name != kind) {
            continue;
        }
        if (value == Kind::any) {
            return EventTarget::any();
        }
        if (!label) {
            return std::nullopt;
        }
        return EventTarget{value, std::move(*label)};
    }
    return std::nullopt;
}

bool event_reaches(const EventTarget& sent_to, const EventTarget& listener) {
    // An event for everyone reaches every listener; a listener on any target hears everything.
    if (sent_to.kind == Kind::any || listener.kind == Kind::any) {
        return true;
    }
    if (sent_to.label != listener.label) {
        return false;
    }
    return listener.kind == Kind::any_label || kind_reaches(sent_to.kind, listener.kind);
}

}  // namespace velto
