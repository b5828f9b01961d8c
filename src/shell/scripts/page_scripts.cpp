/*
 * Builds the texts injected into web views from the script sources. Templated sources are filled
 * through render_template, with labels, keys and names first turned into JSON string literals so
 * they land in the script as quoted strings; plain sources are returned as they stand.
 * page_scripts then assembles the list for one web view, rendering only the metadata per call and
 * the page-init script once per process.
 */
#include "shell/scripts/page_scripts.hpp"

#include <array>
#include <nlohmann/json.hpp>

#include "shell/scripts/script_sources.hpp"
#include "shell/scripts/template_rendering.hpp"
#include "support/json_text.hpp"

namespace velto {

namespace {

namespace source = script_source;

constexpr std::string_view kProtocolScheme = "http";

// Labels come from pages; invalid UTF-8 must not stop a web view from being made.
std::string json_string(std::string_view text) {
    // Serializing a std::string as JSON yields a quoted, escaped literal: the label main becomes
    // "main", quotes included.
    return to_json_text(nlohmann::json(std::string(text)));
}

}  // namespace

std::string render_core_script() {
    const std::string system = json_string(kPageSystemName);
    const std::string protocol = json_string(kProtocolScheme);
    const std::array values{TemplateValue{"os_name", system}, TemplateValue{"protocol", protocol}};
    // Any slot in the core template without a value here makes render_template raise a FatalError.
    return render_template(source::core, values);
}

std::string render_ipc_client_script(std::string_view bridge_key) {
    const std::string key = json_string(bridge_key);
    const std::string system = json_string(kPageSystemName);
    const std::string fetch = json_string(kChannelFetchCommand);
    // Every value but process_ipc_message is a JSON string literal; that one is raw script source,
    // spliced in as code.
    const std::array values{
        TemplateValue{"invoke_key", key},
        TemplateValue{"os_name", system},
        TemplateValue{"fetch_channel_data_command", fetch},
        TemplateValue{"process_ipc_message_fn", source::process_ipc_message},
    };
    return render_template(source::ipc_client, values);
}

std::string render_metadata_script(std::string_view window_label, std::string_view webview_label) {
    const std::string window = json_string(window_label);
    const std::string webview = json_string(webview_label);
    const std::array values{TemplateValue{"window_label", window},
                            TemplateValue{"webview_label", webview}};
    return render_template(source::metadata, values);
}

std::string render_page_init_script() {
    // Rendered again on every call; page_scripts keeps only the first result, in a static.
    const std::string core = render_core_script();
    // The prototype-freezing part stays empty: the configuration leaves that switch off.
    const std::array values{
        TemplateValue{"freeze_prototype", ""},
        TemplateValue{"freeze", source::freeze},
        TemplateValue{"ipc_router", source::ipc_router},
        TemplateValue{"core", core},
        TemplateValue{"event_dispatch", source::event_dispatch},
    };
    return render_template(source::page_init, values);
}

std::string_view path_plugin_script() {
    return source::path;
}

std::string_view event_plugin_script() {
    return source::event;
}

std::string render_drag_region_script() {
    const std::string system = json_string(kPageSystemName);
    const std::array values{TemplateValue{"os_name", system}};
    return render_template(source::drag_region, values);
}

std::string_view print_script() {
    return source::print;
}

std::string wrap_plugin_script(std::string_view script) {
    // Each plug-in script runs inside its own function, so its top-level declarations stay local
    // instead of colliding with other scripts; "a();" becomes "(function () { a(); })();".
    std::string wrapped = "(function () { ";
    wrapped.append(script);
    wrapped.append(" })();");
    return wrapped;
}

std::vector<std::string> page_scripts(std::string_view ipc_client_script,
                                      std::string_view window_label, std::string_view webview_label,
                                      std::span<const std::string> plugin_scripts) {
    std::vector<std::string> scripts;
    // Five fixed entries come before the plug-in scripts.
    scripts.reserve(5 + plugin_scripts.size());
    scripts.emplace_back(source::page_bridge);
    scripts.emplace_back(source::bootstrap);
    scripts.emplace_back(ipc_client_script);
    // The only entry that depends on the web view's labels.
    scripts.push_back(render_metadata_script(window_label, webview_label));
    // The same for every web view: rendered once, on first use.
    static const std::string page_init = render_page_init_script();
    scripts.push_back(page_init);
    for (const std::string& script : plugin_scripts) {
        // Plug-in scripts keep the order of the span.
        scripts.push_back(wrap_plugin_script(script));
    }
    return scripts;
}

}  // namespace velto
