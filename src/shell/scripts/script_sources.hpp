// The page scripts' texts as written in src/shell/scripts/*.js, one constant per file.
// Some are templates: render them with the functions of page_scripts.hpp.
#pragma once

#include <string_view>

namespace velto::script_source {

extern const std::string_view bootstrap;
extern const std::string_view core;
extern const std::string_view drag_region;
extern const std::string_view event;
extern const std::string_view event_dispatch;
extern const std::string_view freeze;
extern const std::string_view ipc_client;
extern const std::string_view ipc_router;
extern const std::string_view metadata;
extern const std::string_view page_bridge;
extern const std::string_view page_init;
extern const std::string_view path;
extern const std::string_view print;
extern const std::string_view process_ipc_message;

}  // namespace velto::script_source
