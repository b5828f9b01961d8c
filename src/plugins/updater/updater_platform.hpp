// What this build of the updater asks the feed for.
#pragma once

#include <string_view>

namespace velto {

inline constexpr std::string_view kUpdaterTarget = "linux";
inline constexpr std::string_view kUpdaterArch = "x86_64";

}  // namespace velto
