/*
 * Wraps the embedded 32 by 32 RGBA pixel array as a span, without copying it.
 */
#include "context/window_icon.hpp"

#include "context/default_window_icon_pixels.hpp"

namespace quillmere {

WindowIcon default_window_icon() {
    return {kDefaultWindowIconPixels, kDefaultWindowIconSide, kDefaultWindowIconSide};
}

}  // namespace quillmere
