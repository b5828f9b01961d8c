#include "context/assets/asset_origin.hpp"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

velto::Url address(std::string scheme, std::optional<std::string> host,
                   std::optional<std::uint16_t> port = std::nullopt) {
    velto::Url url;
    url.scheme = std::move(scheme);
    url.host = std::move(host);
    url.port = port;
    url.path = "/";
    return url;
}

TEST(AssetOriginTest, IsSchemeHostAndAnyNonDefaultPort) {
    EXPECT_EQ(asset_origin_for(address("https", "app.quillmere.com")), "https://app.quillmere.com");
    EXPECT_EQ(asset_origin_for(address("https", "dev.quillmere.com", 3000)),
              "https://dev.quillmere.com:3000");
    EXPECT_EQ(asset_origin_for(address("velto", "localhost")), "velto://localhost");
}

TEST(AssetOriginTest, IsNullForDataAndHostlessAddresses) {
    EXPECT_EQ(asset_origin_for(address("data", std::nullopt)), "null");
    EXPECT_EQ(asset_origin_for(address("mailto", std::nullopt)), "null");
    EXPECT_EQ(asset_origin_for(address("file", "")), "null");
}

}  // namespace
}  // namespace quillmere
