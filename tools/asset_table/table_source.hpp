// Writes a built table out as a C++ source and a blob of the compressed streams, which the
// source takes into the program image with the assembler's .incbin.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asset_table/compiled_table.hpp"

namespace quillmere {

// The streams back to back, in entry order.
std::vector<std::uint8_t> render_table_blob(const CompiledTable& table);

// Defines builtin_asset_table() over the blob at `blob_path` (an absolute path).
std::expected<std::string, std::string> render_table_source(const CompiledTable& table,
                                                            const std::filesystem::path& blob_path);

// A C++ string literal that spells the bytes exactly (no raw control or non-ASCII bytes).
std::string cpp_string_literal(std::string_view bytes);

}  // namespace quillmere
