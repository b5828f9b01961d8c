// Why a glob or URL pattern text was refused; its message is the diagnostic shown for it.
#pragma once

#include <string>

namespace velto {

struct PatternError {
    std::string message;

    bool operator==(const PatternError&) const = default;
};

}  // namespace velto
