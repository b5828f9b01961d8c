/*
 * Turns an emission into scripts: emit_to asks the registry which documents the target reaches,
 * and deliver sends each of those documents one dispatch call through the sink.
 */
#include "shell/events/page_events.hpp"

#include "shell/events/event_script.hpp"

namespace velto {

void PageEvents::emit_to(const EventTarget& target, std::string_view event,
                         const nlohmann::json& payload) {
    deliver(listeners_.recipients(event, target), event, payload);
}

void PageEvents::deliver(std::span<const EventRecipients> recipients, std::string_view event,
                         const nlohmann::json& payload) {
    for (const auto& group : recipients) {
        // Addressing the script by document as well as by web view lets the sink drop it when that
        // page has been replaced in the meantime.
        scripts_.evaluate_in_document(group.webview_label, group.document,
                                      event_dispatch_call(event, payload, group.ids));
    }
}

}  // namespace velto
