#include "shell/windows/web_process_recovery.hpp"

#include <algorithm>
#include <array>

namespace velto {

namespace {

constexpr std::string_view kOwnPageAddress = "about:blank";

// Each row: whether the process had ended a minute or less before, whether the view showed
// the program's own page then, and what follows.
struct Rule {
    bool again_soon;
    bool own_page;
    AfterProcessEnd action;
};
constexpr std::array<Rule, 4> kRules{{
    {false, false, AfterProcessEnd::reload},
    {false, true, AfterProcessEnd::reload},
    {true, false, AfterProcessEnd::show_stopped_page},
    {true, true, AfterProcessEnd::stay_blank},
}};

}  // namespace

void WebProcessRecovery::page_shown(std::string_view webview_label, std::string_view url) {
    if (url.empty() || url == kOwnPageAddress) {
        return;
    }
    auto& view = views_[std::string(webview_label)];
    view.address = url;
    view.own_page = false;
}

ProcessEndStep WebProcessRecovery::decide(std::string_view webview_label,
                                          const platform::WebProcessEnd& end) {
    if (end.reason == platform::WebProcessEnd::Reason::requested) {
        return {};
    }
    auto& view = views_[std::string(webview_label)];
    const bool again_soon = view.last_end && end.time - *view.last_end <= kRepeatWindow;
    view.last_end = end.time;
    const auto action = std::ranges::find_if(kRules, [&](const Rule& rule) {
                            return rule.again_soon == again_soon && rule.own_page == view.own_page;
                        })->action;
    view.own_page = action != AfterProcessEnd::reload;
    // A view that never showed another page has only about:blank to go back to.
    return {action, view.address.empty() ? std::string(kOwnPageAddress) : view.address};
}

void WebProcessRecovery::forget(std::string_view webview_label) {
    if (const auto found = views_.find(webview_label); found != views_.end()) {
        views_.erase(found);
    }
}

}  // namespace velto
