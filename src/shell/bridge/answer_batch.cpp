#include "shell/bridge/answer_batch.hpp"

namespace velto {

namespace {

// Each answer runs on its own as if evaluated alone: a page callback that throws must not keep
// the answers after it from their pages' callbacks.
void append_alone(std::string& joined, std::string_view script) {
    joined.append("try{").append(script).append("\n}catch(_){}\n");
}

std::vector<DocumentScript> join_runs(std::vector<DocumentScript> held) {
    std::vector<DocumentScript> joined;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        const bool same_run =
            !joined.empty() && joined.back().document == held[i].document &&
            joined.back().script.size() + held[i].script.size() <= kAnswerBatchBytes;
        if (!same_run) {
            // A run of one stays the script it was; no copy for a large answer.
            joined.push_back(std::move(held[i]));
            run_start = i;
            continue;
        }
        std::string& script = joined.back().script;
        if (run_start + 1 == i) {
            std::string first = std::move(script);
            script.clear();
            append_alone(script, first);
        }
        append_alone(script, held[i].script);
    }
    return joined;
}

}  // namespace

bool AnswerBatches::hold(std::string_view webview_label, std::uint64_t document,
                         std::string script) {
    const bool first = !std::exchange(flush_due_, true);
    auto found = held_.find(webview_label);
    if (found == held_.end()) {
        found = held_.emplace(std::string(webview_label), std::vector<DocumentScript>{}).first;
    }
    found->second.push_back({document, std::move(script)});
    return first;
}

std::vector<DocumentScript> AnswerBatches::take(std::string_view webview_label) {
    const auto found = held_.find(webview_label);
    if (found == held_.end()) {
        return {};
    }
    auto held = std::move(found->second);
    held_.erase(found);
    return join_runs(std::move(held));
}

std::vector<std::pair<std::string, std::vector<DocumentScript>>> AnswerBatches::take_all() {
    flush_due_ = false;
    auto held = std::exchange(held_, {});
    std::vector<std::pair<std::string, std::vector<DocumentScript>>> all;
    all.reserve(held.size());
    for (auto& [label, scripts] : held) {
        all.emplace_back(label, join_runs(std::move(scripts)));
    }
    return all;
}

}  // namespace velto
