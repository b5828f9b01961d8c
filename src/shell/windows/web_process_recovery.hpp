// What a web view shows once its web process has ended: the address of the last page it showed
// that was not the program's own, loaded again, unless its process had ended a minute or less
// before; then a page of the program's own, so that a page that ends the engine at once cannot
// make the view reload for ever. When that page's own process ends a minute or less after the
// end that showed it, every web process of the view ends at once: the view then stays blank,
// with no web process, until the user asks for the page again. Main thread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/api/webview.hpp"

namespace velto {

enum class AfterProcessEnd { reload, show_stopped_page, stay_blank, leave_as_is };

struct ProcessEndStep {
    AfterProcessEnd action = AfterProcessEnd::leave_as_is;
    std::string address;  // what to load again, or what the own page and Reload bring back
};

class WebProcessRecovery {
  public:
    static constexpr std::chrono::minutes kRepeatWindow{1};

    // A document committed in the view, or the view was made for `url`. The program's own
    // page is at about:blank, which is never kept: the view is not brought back there.
    void page_shown(std::string_view webview_label, std::string_view url);
    // Ends the program asked for are its own business: they neither count nor reload.
    ProcessEndStep decide(std::string_view webview_label, const platform::WebProcessEnd& end);
    void forget(std::string_view webview_label);

  private:
    struct View {
        std::string address;  // of the last page that was not the program's own
        std::optional<std::chrono::steady_clock::time_point> last_end;
        // The last end showed the own page or left the view blank, and no page has come since.
        bool own_page = false;
    };
    std::map<std::string, View, std::less<>> views_;
};

}  // namespace velto
