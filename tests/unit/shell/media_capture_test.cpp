/*
 * Checks decide_media_capture against a table of origins, one case each. The local-scheme
 * localhost origin is granted with or without a port. https subdomains of the listed domain are
 * granted with no port, 443 or 3000. Plain http, port 8443, the bare domain, look-alike hosts,
 * other hosts, "null" and the empty string are refused.
 */
#include <gtest/gtest.h>

#include "shell/windows/media_capture.hpp"

namespace velto {
namespace {

struct Case {
    const char* origin;
    bool granted;
};

// Names each case by its origin, printing "empty" for the empty one so its test name is not blank.
void PrintTo(const Case& c, std::ostream* out) {
    *out << (*c.origin ? c.origin : "empty");
}

class MediaCapture : public ::testing::TestWithParam<Case> {};

TEST_P(MediaCapture, DecidesByTheRequestingOrigin) {
    EXPECT_EQ(decide_media_capture(GetParam().origin), GetParam().granted) << GetParam().origin;
}

INSTANTIATE_TEST_SUITE_P(
    Origins, MediaCapture,
    ::testing::Values(
        Case{"velto://localhost", true}, Case{"velto://localhost:8080", true},
        Case{"https://app.quillmere.com", true}, Case{"https://a.b.quillmere.com", true},
        Case{"https://app.quillmere.com:443", true}, Case{"https://dev.quillmere.com:3000", true},
        Case{"https://app.quillmere.com:8443", false}, Case{"http://app.quillmere.com", false},
        Case{"https://quillmere.com", false}, Case{"https://evilquillmere.com", false},
        Case{"https://quillmere.com.evil.example", false}, Case{"https://dev.quillmere.com", true},
        Case{"https://other.example:3000", false}, Case{"velto://otherhost", false},
        Case{"null", false}, Case{"", false}));

}  // namespace
}  // namespace velto
