/*
 * Wraps program-supplied 8-bit RGBA pixels, rows width times 4 bytes, into a pixbuf with alpha.
 */
#include "platform/gtk/icon_pixbuf.hpp"

#include <cstddef>

namespace velto::platform::gtk {

GOwned<GdkPixbuf> icon_pixbuf(const WindowIconPixels& icon) {
    // For example, 16×16 needs at least 1024 bytes; a smaller buffer or a zero side gives none.
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() < std::size_t{icon.width} * icon.height * 4) {
        return nullptr;
    }
    const auto bytes = adopt(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
    return adopt(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
}

}  // namespace velto::platform::gtk
