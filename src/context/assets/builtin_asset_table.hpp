// The table of the front-end directory, made when the program is built. Defined by the
// generated library quillmere_asset_table.
#pragma once

#include "context/assets/asset_table.hpp"

namespace quillmere {

AssetTable builtin_asset_table();

}  // namespace quillmere
