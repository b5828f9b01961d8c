/*
 * Parses web addresses and checks asset_origin_for. Scheme and host are lower-cased, the default
 * port and any path, query or fragment are dropped, and other ports are kept. Data, mailto and
 * file addresses give "null".
 */
#include "context/assets/asset_origin.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

struct OriginCase {
    std::string address;
    std::string origin;
};

// Names each parameterised case by its address in test output.
void PrintTo(const OriginCase& c, std::ostream* out) {
    *out << c.address;
}

class AssetOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(AssetOriginTest, FollowsTheWebViewsAddress) {
    const auto address = velto::parse_web_address(GetParam().address);
    ASSERT_TRUE(address.has_value()) << address.error().message;
    EXPECT_EQ(asset_origin_for(*address), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AssetOriginTest,
    testing::Values(OriginCase{"https://app.quillmere.com/", "https://app.quillmere.com"},
                    OriginCase{"HTTPS://App.Quillmere.COM:443/x?y#z", "https://app.quillmere.com"},
                    OriginCase{"https://dev.quillmere.com:3000/", "https://dev.quillmere.com:3000"},
                    OriginCase{"http://localhost:8080/a", "http://localhost:8080"},
                    OriginCase{"velto://localhost/privacy", "velto://localhost"},
                    OriginCase{"velto://localhost:9/", "velto://localhost:9"},
                    OriginCase{"data:text/html,<p>hello</p>", "null"},
                    OriginCase{"mailto:someone@quillmere.com", "null"},
                    OriginCase{"file:///etc/hosts", "null"}));

}  // namespace
}  // namespace quillmere
