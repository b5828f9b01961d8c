// What the install tests compare before and after scripts/install runs.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velto::e2e {

// Every path below `top` with what it is: a folder, a link and its target, or a file's size and
// a hash of its bytes. Links are listed, never followed.
using Listing = std::map<std::string, std::string>;

Listing listing_of(const std::filesystem::path& top);

}  // namespace velto::e2e
