/*
 * Substitutes named slots in a page-script template, scanning left to right and copying the text
 * between slots unchanged; a missing value or an unclosed slot raises a FatalError.
 */
#include "shell/scripts/template_rendering.hpp"

#include <algorithm>

#include "support/fatal_error.hpp"

namespace velto {

namespace {

constexpr std::string_view kSlotPrefix = "__TEMPLATE_";
constexpr std::string_view kSlotSuffix = "__";

std::string_view value_of(std::string_view name, std::span<const TemplateValue> values) {
    // Linear search by name; with duplicate names the first entry wins.
    const auto found = std::ranges::find(values, name, &TemplateValue::name);
    if (found == values.end()) {
        throw FatalError("page script template slot " + std::string(name) + " has no value");
    }
    return found->text;
}

}  // namespace

std::string render_template(std::string_view script, std::span<const TemplateValue> values) {
    std::string out;
    out.reserve(script.size());
    std::size_t position = 0;
    while (true) {
        const std::size_t slot = script.find(kSlotPrefix, position);
        if (slot == std::string_view::npos) {
            break;
        }
        const std::size_t name_start = slot + kSlotPrefix.size();
        // The name ends at the first "__" after the prefix, so a name cannot contain "__".
        const std::size_t name_end = script.find(kSlotSuffix, name_start);
        if (name_end == std::string_view::npos) {
            throw FatalError("unterminated page script template slot");
        }
        out.append(script.substr(position, slot - position));
        out.append(value_of(script.substr(name_start, name_end - name_start), values));
        // With "a__TEMPLATE_x__b" and x = 1: slot 1, name spans 12 to 13, "a" then "1" are
        // appended, position becomes 15, and the tail "b" gives "a1b".
        position = name_end + kSlotSuffix.size();
    }
    out.append(script.substr(position));
    return out;
}

}  // namespace velto
