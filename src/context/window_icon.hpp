// Raw window icons: RGBA bytes row by row from the top.
#pragma once

#include <cstdint>
#include <span>

namespace quillmere {

struct WindowIcon {
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, referenced in place
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The application's own 32 by 32 icon, given to every window whose settings name none.
WindowIcon default_window_icon();

}  // namespace quillmere
