// Sizes and positions as the window system reports them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velto::platform {

// Unsigned whole pixels, so a size can never be negative.
struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

// Signed, so it can hold negative coordinates.
struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct CursorPosition {
    double x = 0;
    double y = 0;
    bool operator==(const CursorPosition&) const = default;
};

// A separate type from quillmere::Theme, with the same two enumerators.
enum class Theme { light, dark };

// Position and size together give a rectangle in physical pixels.
struct WorkArea {
    PhysicalPosition position;
    PhysicalSize size;
    bool operator==(const WorkArea&) const = default;
};

struct Monitor {
    std::optional<std::string> name;
    PhysicalSize size;
    PhysicalPosition position;
    WorkArea work_area;
    // 1.0 means one physical pixel per logical unit.
    double scale_factor = 1.0;
    bool operator==(const Monitor&) const = default;
};

}  // namespace velto::platform
