// The web-view group: creation of a window with its web view, registry listing, position and
// size, and the commands the handler knows by name without carrying them out.
#include "shell/window_commands/answer_forms.hpp"
#include "shell/window_commands/command_table.hpp"
#include "shell/window_commands/main_thread_access.hpp"
#include "shell/window_commands/window_creation.hpp"

namespace velto {

namespace {

CommandOutcome get_all_webviews(const Invocation& invocation) {
    AnswerValue refs = AnswerValue::array();
    for (const auto& webview : invocation.shell.webviews()) {
        refs.push_back(webview_ref_form(webview));
    }
    return refs;
}

CommandOutcome webview_position(const Invocation& invocation) {
    return query_webview(
        invocation, [](platform::WebView& webview) { return position_form(webview.position()); });
}

CommandOutcome webview_size(const Invocation& invocation) {
    return query_webview(invocation,
                         [](platform::WebView& webview) { return size_form(webview.size()); });
}

}  // namespace

const CommandTable& webview_command_table() {
    static const CommandTable table = [] {
        CommandTable commands{
            {"create_webview_window", webview_create_window_command},
            {"get_all_webviews", get_all_webviews},
            {"webview_position", webview_position},
            {"webview_size", webview_size},
        };
        // A window holds only the web view it was made with; "create_webview" always fails.
        add_unbuilt_commands(commands, "core:webview", "internal_toggle_devtools");
        return commands;
    }();
    return table;
}

}  // namespace velto
