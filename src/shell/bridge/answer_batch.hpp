// Answers by script held until the main loop's turn ends, then evaluated per web view as one
// script: every evaluation is a message to the web process, and a burst of calls answered in
// one turn would otherwise cost one message each.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto {

// A joined script grows up to this size; a longer run of answers goes as several.
inline constexpr std::size_t kAnswerBatchBytes = 1 << 20;

// One script for one document of a web view (platform::WebView::document).
struct DocumentScript {
    std::uint64_t document = 0;
    std::string script;
};

// Main thread only, as the web views are.
class AnswerBatches {
  public:
    // True for the first answer since the last take_all: the caller arranges the one flush of
    // this turn.
    bool hold(std::string_view webview_label, std::uint64_t document, std::string script);

    // The web view's held answers in order, one script per run of answers to one document.
    std::vector<DocumentScript> take(std::string_view webview_label);
    // Every web view's, for the flush at the end of the turn.
    std::vector<std::pair<std::string, std::vector<DocumentScript>>> take_all();

  private:
    std::map<std::string, std::vector<DocumentScript>, std::less<>> held_;
    bool flush_due_ = false;
};

}  // namespace velto
