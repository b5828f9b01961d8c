// The file name a save dialog may propose for a name a page chose: what follows its last
// slash, so that no folder of the page's choosing is entered or left.
#pragma once

#include <string>
#include <string_view>

namespace velto {

inline constexpr std::string_view kFallbackFileName = "download";

// `suggested` without folders; the fallback name when nothing that names a file is left.
inline std::string bare_file_name(std::string_view suggested) {
    const auto slash = suggested.rfind('/');
    const auto name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return std::string(kFallbackFileName);
    }
    return std::string(name);
}

}  // namespace velto
