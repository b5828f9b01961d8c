// The MIME type an asset is served with.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere {

// From the content when the detector knows it (and it is not plain text), otherwise from the
// text after the name's last '.', letter case included; unknown names are "text/html".
// SVG names always go by the name.
std::string_view guess_mime_type(std::span<const std::uint8_t> bytes, std::string_view name);

// The name rule alone.
std::string_view mime_type_from_name(std::string_view name);

}  // namespace quillmere
