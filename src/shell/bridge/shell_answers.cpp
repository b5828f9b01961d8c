#include "shell/shell.hpp"

namespace velto {

void Shell::hold_answer(std::string_view webview_label, std::uint64_t document,
                        std::string script) {
    if (answers_.hold(webview_label, document, std::move(script))) {
        // Tasks run in posting order, so this one runs after every answer posted before it; once
        // the loop has ended there is no page left to answer.
        (void)post([this] { flush_all_answers(); });
    }
}

void Shell::flush_answers(std::string_view webview_label) {
    evaluate_in_document(webview_label, answers_.take(webview_label));
}

void Shell::flush_all_answers() {
    for (const auto& [label, scripts] : answers_.take_all()) {
        evaluate_in_document(label, scripts);
    }
}

// Answers to a document that another one has replaced, or to a web view that has gone, are
// dropped: they were meant for a page that is no longer there.
void Shell::evaluate_in_document(std::string_view webview_label,
                                 const std::vector<DocumentScript>& scripts) {
    const auto found = native_webviews_.find(webview_label);
    if (found == native_webviews_.end()) {
        return;
    }
    for (const DocumentScript& held : scripts) {
        if (found->second->document() == held.document) {
            found->second->evaluate_script(held.script);
        }
    }
}

}  // namespace velto
