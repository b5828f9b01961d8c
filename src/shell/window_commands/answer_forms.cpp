/*
 * Builds the ordered JSON objects in which sizes, positions, cursor points, monitors, themes and
 * web-view references are answered to the page. Monitor forms nest the position and size forms, so
 * the same key names recur at each level, and absent values become JSON null rather than missing
 * keys.
 */
#include "shell/window_commands/answer_forms.hpp"

namespace velto {

AnswerValue size_form(const platform::PhysicalSize& size) {
    AnswerValue form = AnswerValue::object();
    form["width"] = size.width;
    form["height"] = size.height;
    return form;
}

AnswerValue position_form(const platform::PhysicalPosition& position) {
    AnswerValue form = AnswerValue::object();
    form["x"] = position.x;
    form["y"] = position.y;
    return form;
}

AnswerValue cursor_form(const platform::CursorPosition& position) {
    AnswerValue form = AnswerValue::object();
    form["x"] = position.x;
    form["y"] = position.y;
    return form;
}

AnswerValue monitor_form(const platform::Monitor& monitor) {
    // Built first as its own object, so the work area nests position before size just as the outer
    // monitor form does.
    AnswerValue work_area = AnswerValue::object();
    work_area["position"] = position_form(monitor.work_area.position);
    work_area["size"] = size_form(monitor.work_area.size);

    AnswerValue form = AnswerValue::object();
    form["name"] = monitor.name ? AnswerValue(*monitor.name) : AnswerValue(nullptr);
    form["size"] = size_form(monitor.size);
    form["position"] = position_form(monitor.position);
    form["workArea"] = std::move(work_area);
    form["scaleFactor"] = monitor.scale_factor;
    return form;
}

AnswerValue optional_monitor_form(const std::optional<platform::Monitor>& monitor) {
    // No monitor answers null, not an empty object.
    return monitor ? monitor_form(*monitor) : AnswerValue(nullptr);
}

AnswerValue monitors_form(const std::vector<platform::Monitor>& monitors) {
    AnswerValue list = AnswerValue::array();
    for (const auto& monitor : monitors) {
        list.push_back(monitor_form(monitor));
    }
    return list;
}

AnswerValue theme_form(platform::Theme theme) {
    // Every theme value other than dark answers "light".
    return theme == platform::Theme::dark ? "dark" : "light";
}

AnswerValue webview_ref_form(const WebviewRef& webview) {
    AnswerValue form = AnswerValue::object();
    form["window_label"] = webview.window_label;
    form["label"] = webview.label;
    return form;
}

}  // namespace velto
