// Small in-memory asset tables for the asset tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_table/built_asset_table.hpp"

namespace quillmere::testing_support {

// Copies each char of the text as one byte, with no encoding applied.
inline std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::string text_of(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Builds a BuiltAssetTable from key and text pairs, turning each text into bytes. A build error is
// reported through the calling test's EXPECT, with its message.
inline std::unique_ptr<BuiltAssetTable> table_of(
    const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<AssetFile> contents;
    for (const auto& [key, text] : files) {
        contents.push_back({key, bytes_of(text)});
    }
    auto table = BuiltAssetTable::build(std::move(contents));
    EXPECT_TRUE(table.has_value()) << table.error();
    return std::move(*table);
}

}  // namespace quillmere::testing_support
