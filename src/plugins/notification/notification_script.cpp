#include "plugins/notification/notification_script.hpp"

#include <array>

#include "shell/scripts/template_rendering.hpp"

namespace velto {

std::string render_notification_script() {
    const std::array values{TemplateValue{"windows", "false"}};
    return render_template(script_source::notification_script, values);
}

}  // namespace velto
