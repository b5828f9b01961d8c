// A native top-level window. Every member is called on the main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/geometry.hpp"

namespace velto::platform {

using WindowId = std::uint64_t;

struct WindowIconPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // row by row, four bytes a pixel
};

// Sizes and positions in logical points; the backend scales them.
struct WindowDescription {
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> x;
    std::optional<double> y;
    bool center = false;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    std::optional<Theme> theme;  // none: the desktop's, followed as it changes
    std::optional<WindowIconPixels> icon;
    std::optional<WindowId> parent;
};

class Window {
  public:
    virtual ~Window() = default;

    virtual WindowId id() const = 0;

    virtual std::string title() const = 0;
    virtual void set_title(std::string_view title) = 0;
    // The content area, which the web view fills; the menu is not part of it.
    virtual PhysicalSize inner_size() const = 0;
    virtual PhysicalSize outer_size() const = 0;
    virtual PhysicalPosition inner_position() const = 0;
    virtual PhysicalPosition outer_position() const = 0;
    virtual double scale_factor() const = 0;
    // The theme the window shows: its own when it was given one, else the desktop's.
    virtual Theme theme() const = 0;
    virtual std::optional<Monitor> current_monitor() const = 0;

    virtual bool is_fullscreen() const = 0;
    virtual bool is_minimized() const = 0;
    virtual bool is_maximized() const = 0;
    virtual bool is_focused() const = 0;
    virtual bool is_decorated() const = 0;
    virtual bool is_resizable() const = 0;
    virtual bool is_maximizable() const = 0;
    virtual bool is_minimizable() const = 0;
    virtual bool is_closable() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_enabled() const = 0;
    virtual bool is_always_on_top() const = 0;

    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void minimize() = 0;
    virtual void set_fullscreen(bool fullscreen) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    // Ends the window; the loop reports WindowDestroyed afterwards, never from inside this call.
    virtual void destroy() = 0;
};

}  // namespace velto::platform
