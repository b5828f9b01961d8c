#include "plugins/notification/notification_script.hpp"

#include <array>

#include "plugins/plugin_script_sources.hpp"
#include "shell/scripts/template_rendering.hpp"

namespace velto {

// Fills the notification page script's template with its "windows" value set to false and returns
// the rendered text.
std::string render_notification_script() {
    const std::array values{TemplateValue{"windows", "false"}};
    return render_template(plugin_script::notification_script, values);
}

}  // namespace velto
