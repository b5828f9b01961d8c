#include "shell/windows/web_process_recovery.hpp"

namespace velto {

AfterProcessEnd WebProcessRecovery::decide(std::string_view webview_label,
                                           const platform::WebProcessEnd& end) {
    if (end.reason == platform::WebProcessEnd::Reason::requested) {
        return AfterProcessEnd::leave_as_is;
    }
    auto found = last_end_.find(webview_label);
    if (found == last_end_.end()) {
        last_end_.emplace(std::string(webview_label), end.time);
        return AfterProcessEnd::reload;
    }
    const bool again_soon = end.time - found->second <= kRepeatWindow;
    found->second = end.time;
    return again_soon ? AfterProcessEnd::show_stopped_page : AfterProcessEnd::reload;
}

void WebProcessRecovery::forget(std::string_view webview_label) {
    if (const auto found = last_end_.find(webview_label); found != last_end_.end()) {
        last_end_.erase(found);
    }
}

}  // namespace velto
