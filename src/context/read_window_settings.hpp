// Reads a window settings object, as a page sends it when it asks for a window.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "context/window_settings.hpp"

namespace quillmere {

// Every key is optional and matched byte for byte against the 89 accepted names of the 57
// fields. Refused: a value that is not an object, a key outside the names, one field named
// twice (also under two of its names), and a value of the wrong form. JSON null is absent for
// an optional field and a wrong form for any other.
std::expected<WindowSettings, std::string> read_window_settings(const nlohmann::json& object);

}  // namespace quillmere
