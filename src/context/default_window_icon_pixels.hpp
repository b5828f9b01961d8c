// The pixels of icons/32x32.png, generated at build time by tools/embed_window_icon.
#pragma once

#include <array>
#include <cstdint>

namespace quillmere {

inline constexpr std::uint32_t kDefaultWindowIconSide = 32;

extern const std::array<std::uint8_t, kDefaultWindowIconSide * kDefaultWindowIconSide * 4>
    kDefaultWindowIconPixels;

}  // namespace quillmere
