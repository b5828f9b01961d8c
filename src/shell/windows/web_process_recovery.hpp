// What a web view shows once its web process has ended: the address it showed, loaded again,
// unless its process had ended a minute or less before; then a page of the program's own, so
// that a page that ends the engine at once cannot make the view reload for ever. Main thread.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "platform/api/webview.hpp"

namespace velto {

enum class AfterProcessEnd { reload, show_stopped_page, leave_as_is };

class WebProcessRecovery {
  public:
    static constexpr std::chrono::minutes kRepeatWindow{1};

    // Ends the program asked for are its own business: they neither count nor reload.
    AfterProcessEnd decide(std::string_view webview_label, const platform::WebProcessEnd& end);
    void forget(std::string_view webview_label);

  private:
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> last_end_;
};

}  // namespace velto
