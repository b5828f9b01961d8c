// Fills the "__TEMPLATE_<name>__" slots of a page-script template.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velto {

struct TemplateValue {
    std::string_view name;  // without the "__TEMPLATE_" prefix and the "__" suffix
    std::string_view text;  // inserted as it stands
};

// One pass over the template, so inserted text is never scanned for slots itself. A slot
// without a value is a programming error and raises a FatalError.
std::string render_template(std::string_view script, std::span<const TemplateValue> values);

}  // namespace velto
