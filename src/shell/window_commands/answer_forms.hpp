// The JSON forms in which window and web-view answers reach the page.
#pragma once

#include <optional>
#include <vector>

#include "platform/api/geometry.hpp"
#include "shell/window_commands/command_outcome.hpp"
#include "shell/windows/webview_ref.hpp"

namespace velto {

AnswerValue size_form(const platform::PhysicalSize& size);
AnswerValue position_form(const platform::PhysicalPosition& position);
AnswerValue cursor_form(const platform::CursorPosition& position);
// Keys in the order name, size, position, workArea, scaleFactor.
AnswerValue monitor_form(const platform::Monitor& monitor);
AnswerValue optional_monitor_form(const std::optional<platform::Monitor>& monitor);
AnswerValue monitors_form(const std::vector<platform::Monitor>& monitors);
AnswerValue theme_form(platform::Theme theme);
// "window_label", then "label".
AnswerValue webview_ref_form(const WebviewRef& webview);

}  // namespace velto
