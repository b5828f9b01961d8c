// Scripts for the pages, events and answers alike, each evaluated in the web view it is for
// and dropped once that web view, or the document it was meant for, is gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/answer_batch.hpp"
#include "shell/events/page_events.hpp"
#include "shell/loop/main_thread.hpp"
#include "shell/windows/window_registry.hpp"

namespace velto {

// Answers are held for the end of the turn (AnswerBatches); any other script for a web view
// first sends what is held for it, so that the page sees every script in order. Every call
// but flush_all may come from any thread.
class DocumentScripts final : public ScriptSink {
  public:
    DocumentScripts(MainThread& main_thread, const WindowRegistry& windows)
        : main_thread_(main_thread), windows_(windows) {}

    void evaluate_script(std::string_view webview_label, std::string script);
    // For one document of the web view (platform::WebView::document).
    void evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                              std::string script) override;
    // An answer to that document: held until the main loop's turn ends, then sent with the
    // other answers of the turn to the same document as one script, in order.
    void answer_in_document(std::string_view webview_label, std::uint64_t document,
                            std::string script);
    // Sends every held answer now. Main thread.
    void flush_all();

  private:
    void hold(std::string_view webview_label, std::uint64_t document, std::string script);
    void flush(std::string_view webview_label);
    void evaluate(std::string_view webview_label, const std::vector<DocumentScript>& scripts);

    MainThread& main_thread_;
    const WindowRegistry& windows_;
    AnswerBatches answers_;  // main thread only
};

}  // namespace velto
