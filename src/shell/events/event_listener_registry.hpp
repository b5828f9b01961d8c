// The pages' event listeners: which document of which web view listens for which event, under
// which id.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/events/event_target.hpp"
#include "support/poisonable_lock.hpp"

namespace velto {

using EventId = std::uint32_t;

struct EventListener {
    EventId id = 0;
    std::string webview_label;
    std::uint64_t document = 0;  // the document that asked (platform::WebView::document)
    EventTarget target;
    std::uint32_t handler_id = 0;
};

// The listener ids in one document of a web view that an emission reaches.
struct EventRecipients {
    std::string webview_label;
    std::uint64_t document = 0;
    std::vector<EventId> ids;
};

class EventListenerRegistry {
  public:
    EventId listen(std::string event, EventTarget target, std::string webview_label,
                   std::uint64_t document, std::uint32_t handler_id);
    // False when no such listener was registered.
    bool unlisten(std::string_view event, EventId id);
    // Drops every listener of a web view whose document, or the web view itself, has gone.
    void forget_webview(std::string_view webview_label);

    // Grouped by document, in order of first registration.
    std::vector<EventRecipients> recipients(std::string_view event,
                                            const EventTarget& sent_to) const;

  private:
    std::atomic<EventId> next_id_{0};
    mutable PoisonableLock<std::map<std::string, std::vector<EventListener>, std::less<>>>
        listeners_{"poisoned event listeners"};
};

}  // namespace velto
