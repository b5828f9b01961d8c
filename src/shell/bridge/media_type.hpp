// Media types as in a "Content-Type" header: "type/subtype" with optional parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// Lower-case "type/subtype" of a valid media type; none when the text is not one.
// Parameters are not needed by the bridge and are skipped.
std::optional<std::string> media_type_essence(std::string_view text);

}  // namespace velto
