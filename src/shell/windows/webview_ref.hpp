// Names a web view together with the window that holds it.
#pragma once

#include <string>

namespace velto {

struct WebviewRef {
    std::string window_label;
    std::string label;

    bool operator==(const WebviewRef&) const = default;
};

}  // namespace velto
