// What a page may ask of a window it opens beyond the settings' own forms: the address its
// web view loads, and where its website data is kept.
#pragma once

#include <expected>
#include <string>

#include "context/window_settings.hpp"

namespace velto {

// A page opens windows on web addresses (http, https) and on the program's own pages only:
// "javascript:", "file:", "data:" and other schemes would let it run script in, or show local
// files in, a window that carries the bridge. A page also may not choose a data directory,
// which would have the web engine write into any path it names. The reason on refusal.
std::expected<void, std::string> check_page_window_settings(
    const quillmere::WindowSettings& settings);

}  // namespace velto
