/*
 * Keeps page listeners in a map from event name to a list in registration order, all under one
 * lock. listen hands out ids from an atomic counter. unlisten and forget_webview remove entries
 * and drop any event name whose list becomes empty. recipients filters one event's list by target
 * and groups the matches per web view document.
 */
#include "shell/events/event_listener_registry.hpp"

#include <algorithm>

namespace velto {

EventId EventListenerRegistry::listen(std::string event, EventTarget target,
                                      std::string webview_label, std::uint64_t document,
                                      std::uint32_t handler_id) {
    // The counter is advanced before the lock is taken, so ids are unique, but two racing calls
    // may append to a list out of id order.
    const EventId id = next_id_.fetch_add(1);
    auto listeners = listeners_.lock();
    (*listeners)[std::move(event)].push_back(
        EventListener{id, std::move(webview_label), document, std::move(target), handler_id});
    return id;
}

bool EventListenerRegistry::unlisten(std::string_view event, EventId id) {
    auto listeners = listeners_.lock();
    const auto found = listeners->find(event);
    if (found == listeners->end()) {
        return false;
    }
    // The id is searched for only under the given event, so an id registered under another event
    // is left in place and the call returns false.
    const auto removed = std::erase_if(
        found->second, [id](const EventListener& listener) { return listener.id == id; });
    // Dropping emptied names keeps the map holding only events that someone still listens to.
    if (found->second.empty()) {
        listeners->erase(found);
    }
    return removed > 0;
}

void EventListenerRegistry::forget_webview(std::string_view webview_label) {
    auto listeners = listeners_.lock();
    for (auto entry = listeners->begin(); entry != listeners->end();) {
        std::erase_if(entry->second, [&](const EventListener& listener) {
            return listener.webview_label == webview_label;
        });
        // erase returns the following entry, which keeps the iteration valid while entries are
        // removed.
        entry = entry->second.empty() ? listeners->erase(entry) : std::next(entry);
    }
}

std::vector<EventRecipients> EventListenerRegistry::recipients(std::string_view event,
                                                               const EventTarget& sent_to) const {
    std::vector<EventRecipients> grouped;
    auto listeners = listeners_.lock();
    const auto found = listeners->find(event);
    if (found == listeners->end()) {
        return grouped;
    }
    for (const auto& listener : found->second) {
        if (!event_reaches(sent_to, listener.target)) {
            continue;
        }
        // A linear search keeps the groups in the order of their first matching listener:
        // listeners 1 and 3 in document A and 2 in document B give [A:{1,3}, B:{2}].
        auto group = std::ranges::find_if(grouped, [&](const EventRecipients& recipients) {
            return recipients.webview_label == listener.webview_label &&
                   recipients.document == listener.document;
        });
        if (group == grouped.end()) {
            grouped.push_back({listener.webview_label, listener.document, {}});
            group = std::prev(grouped.end());
        }
        group->ids.push_back(listener.id);
    }
    return grouped;
}

}  // namespace velto
