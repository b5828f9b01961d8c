#include "shell/bridge/document_scripts.hpp"

namespace velto {

void DocumentScripts::evaluate_script(std::string_view webview_label, std::string script) {
    // Nothing to report when the loop has ended: the page is gone with it.
    (void)main_thread_.run([this, label = std::string(webview_label), script = std::move(script)] {
        flush(label);
        if (auto* webview = windows_.native_webview(label)) {
            webview->evaluate_script(script);
        }
    });
}

void DocumentScripts::evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                                           std::string script) {
    (void)main_thread_.run(
        [this, label = std::string(webview_label), document, script = std::move(script)]() mutable {
            flush(label);
            evaluate(label, {{document, std::move(script)}});
        });
}

void DocumentScripts::answer_in_document(std::string_view webview_label, std::uint64_t document,
                                         std::string script) {
    (void)main_thread_.run(
        [this, label = std::string(webview_label), document, script = std::move(script)]() mutable {
            hold(label, document, std::move(script));
        });
}

void DocumentScripts::hold(std::string_view webview_label, std::uint64_t document,
                           std::string script) {
    if (answers_.hold(webview_label, document, std::move(script))) {
        // Tasks run in posting order, so this one runs after every answer posted before it; once
        // the loop has ended there is no page left to answer.
        (void)main_thread_.post([this] { flush_all(); });
    }
}

void DocumentScripts::flush(std::string_view webview_label) {
    evaluate(webview_label, answers_.take(webview_label));
}

void DocumentScripts::flush_all() {
    for (const auto& [label, scripts] : answers_.take_all()) {
        evaluate(label, scripts);
    }
}

// Answers to a document that another one has replaced, or to a web view that has gone, are
// dropped: they were meant for a page that is no longer there.
void DocumentScripts::evaluate(std::string_view webview_label,
                               const std::vector<DocumentScript>& scripts) {
    auto* webview = windows_.native_webview(webview_label);
    if (webview == nullptr) {
        return;
    }
    for (const DocumentScript& held : scripts) {
        if (webview->document() == held.document) {
            webview->evaluate_script(held.script);
        }
    }
}

}  // namespace velto
