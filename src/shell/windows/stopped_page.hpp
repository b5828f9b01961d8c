// The page of the program's own that a web view shows when its web process keeps ending.
#pragma once

#include <string>
#include <string_view>

namespace velto {

// Says that the page stopped, with a link that loads `address` again. The address is written
// as text only: whatever it holds, the page runs nothing of it.
std::string stopped_page(std::string_view address);

}  // namespace velto
