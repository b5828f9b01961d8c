// The desktop entry an application identifier names: "<id>.desktop", as freedesktop asks of
// entries and as docks and notification servers look the application up.
#pragma once

#include <string>
#include <string_view>

namespace velto::platform::gtk {

inline std::string desktop_entry_file(std::string_view application_id) {
    return std::string(application_id) + ".desktop";
}

}  // namespace velto::platform::gtk
