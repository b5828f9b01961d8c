// Puts values into the "{}" places of a message or script text, in order.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velto {

// Extra "{}" places stay as they are; extra values are ignored.
inline std::string fill_text(std::string_view pattern,
                             std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size());
    auto value = values.begin();
    std::size_t position = 0;
    for (std::size_t place = pattern.find("{}");
         place != std::string_view::npos && value != values.end();
         place = pattern.find("{}", position)) {
        out.append(pattern.substr(position, place - position));
        out.append(*value++);
        position = place + 2;
    }
    out.append(pattern.substr(position));
    return out;
}

}  // namespace velto
