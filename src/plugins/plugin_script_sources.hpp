// The plug-ins' page scripts as written in src/plugins/*/*.js, one constant per file.
#pragma once

#include <string_view>

namespace velto::plugin_script {

extern const std::string_view launcher_link_clicks;
extern const std::string_view notification_script;
extern const std::string_view opener_link_clicks;

}  // namespace velto::plugin_script
