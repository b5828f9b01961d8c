// The feed's documents, addresses and release rule, without a network.
#include <gtest/gtest.h>

#include "plugins/updater/endpoint_address.hpp"
#include "plugins/updater/release_date.hpp"
#include "plugins/updater/update_check.hpp"
#include "plugins/updater/update_manifest.hpp"

namespace velto {
namespace {

using nlohmann::json;

SemanticVersion version(std::string_view text) {
    return read_semantic_version(text).value();
}

// The manifest may carry one url and signature at the top level, or a "platforms" map keyed by
// target. The first document shows that "vv3.2.0" is read as 3.2.0. It also shows that the
// pub_date is written back with trailing zero fractional digits dropped: ".500" becomes ".5", and
// the +02:00 offset is kept as given.
TEST(UpdateManifest, ReadsBothShapes) {
    const auto single = read_update_manifest(json::parse(R"({
        "version": "vv3.2.0", "notes": "n", "pub_date": "2026-05-01T12:30:00.500+02:00",
        "url": "https://dl.example/a.tar.gz", "signature": "sig"})"));
    ASSERT_TRUE(single) << single.error();
    EXPECT_EQ(single->version.to_string(), "3.2.0");
    EXPECT_EQ(write_release_date(*single->pub_date), "2026-05-01T12:30:00.5+02:00");
    // With no platforms map, any target name, here "whatever", resolves to the top-level url and
    // signature.
    const auto any = manifest_target(*single, "whatever");
    ASSERT_TRUE(any);
    EXPECT_EQ(any->url.serialize(), "https://dl.example/a.tar.gz");

    // Top-level url and signature are ignored when "platforms" is there.
    const auto multi = read_update_manifest(json::parse(R"({
        "name": "3.2.0", "url": "not a url", "platforms": {
            "linux-x86_64": {"url": "https://dl.example/l.tar.gz", "signature": "l"}}})"));
    // "name" is accepted in place of "version". The top-level "not a url" does not make the read
    // fail.
    ASSERT_TRUE(multi) << multi.error();
    EXPECT_EQ(manifest_target(*multi, "linux-x86_64")->signature, "l");
    // A target missing from the platforms map is an error naming that target; there is no
    // fall-back to the top-level fields.
    EXPECT_EQ(manifest_target(*multi, "universal").error(),
              "the platform `universal` was not found on the response `platforms` object");
}

// Each malformed document must fail with exactly the listed text, so changing a message in the
// reader breaks this table. "version" and "name" together count as one field given twice.
// 2026-02-29 fails on the day because 2026 is not a leap year, and a space in place of the
// date-time separator fails on the separator.
TEST(UpdateManifest, RefusesWithTheReadersText) {
    const struct {
        const char* document;
        const char* error;
    } cases[] = {
        {R"([])", "invalid type: array, expected struct RemoteRelease"},
        {R"({"url": "https://a/", "signature": "s"})", "missing field `version`"},
        {R"({"version": "1.0.0", "name": "1.0.0", "url": "https://a/", "signature": "s"})",
         "duplicate field `version`"},
        {R"({"version": "1.0.0", "signature": "s"})",
         "the `url` field was not set on the updater response"},
        {R"({"version": "1.0.0", "url": "https://a/", "signature": null})",
         "the `signature` field was not set on the updater response"},
        {R"({"version": "1.0.0", "url": "https://a/", "signature": "s", "pub_date": "2026-13-01T00:00:00Z"})",
         "invalid value for `pub_date`: the 'month' component could not be parsed"},
        {R"({"version": "1.0.0", "url": "https://a/", "signature": "s", "pub_date": "2026-02-29T00:00:00Z"})",
         "invalid value for `pub_date`: the 'day' component could not be parsed"},
        {R"({"version": "1.0.0", "url": "https://a/", "signature": "s", "pub_date": "2026-01-01 00:00:00Z"})",
         "invalid value for `pub_date`: the 'separator' component could not be parsed"},
        {R"({"version": "1.0.0", "platforms": {"linux-x86_64": {"url": "https://a/"}}})",
         "missing field `signature`"},
        {R"({"version": "1.0.0", "platforms": []})", "invalid type: array, expected a map"},
    };
    for (const auto& c : cases) {
        const auto manifest = read_update_manifest(json::parse(c.document));
        ASSERT_FALSE(manifest) << c.document;
        EXPECT_EQ(manifest.error(), c.error) << c.document;
    }
    // A two-part version such as "3.1" is refused as well, though its message is not pinned here.
    EXPECT_FALSE(read_update_manifest(
        json::parse(R"({"version": "3.1", "url": "https://a/", "signature": "s"})")));
}

TEST(ReleaseRule, NewerAndDifferent) {
    const auto current = version("3.1.54");
    const struct {
        const char* release;
        bool newer;
        bool different;
    } cases[] = {
        {"3.1.54", false, false}, {"3.1.54+1", true, true},   {"3.1.54-beta", false, true},
        {"3.0.0", false, true},   {"3.2.0-beta", true, true}, {"3.1.55", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offers_update(ReleaseRule::newer, version(c.release), current), c.newer)
            << c.release;
        EXPECT_EQ(offers_update(ReleaseRule::different, version(c.release), current), c.different)
            << c.release;
    }
}

// Each placeholder may occur several times, in the path and in the query, and every occurrence is
// filled. The version is percent-encoded, so the "+" in 3.1.54+b.1 becomes %2B, while target and
// arch appear as given.
TEST(EndpointAddress, FillsEncodedAndRawPlaceholders) {
    const auto endpoint = parse_web_address(
        "https://u.example/{{target}}/{{arch}}/"
        "{{current_version}}?v={{current_version}}&t={{target}}");
    ASSERT_TRUE(endpoint);
    const auto address = endpoint_address(*endpoint, version("3.1.54+b.1"), "universal", "x86_64");
    ASSERT_TRUE(address) << address.error();
    EXPECT_EQ(address->serialize(),
              "https://u.example/universal/x86_64/3.1.54%2Bb.1?v=3.1.54%2Bb.1&t=universal");

    // A target that breaks the address is refused with the parser's text.
    const auto host = parse_web_address("https://{{target}}.example/");
    ASSERT_TRUE(host);
    // The template parsed with braces in the host, but filling it with "a b" puts a space into the
    // host, so only the filled address fails.
    EXPECT_FALSE(endpoint_address(*host, version("1.0.0"), "a b", "x86_64"));
}

}  // namespace
}  // namespace velto
