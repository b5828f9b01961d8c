// Native events reach the pages' listeners by a script evaluated in each listening web view.
#include "shell/events/event_script.hpp"
#include "shell/shell.hpp"

namespace velto {

void Shell::deliver(const std::vector<EventRecipients>& recipients, std::string_view event,
                    const nlohmann::json& payload) {
    for (const auto& group : recipients) {
        handle().evaluate_script(group.webview_label,
                                 event_dispatch_call(event, payload, group.ids));
    }
}

}  // namespace velto
