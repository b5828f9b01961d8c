/*
 * Drives the asset request path on a small fixture table: how a request URI becomes a key, which
 * fallback answers a miss, and the headers of each answer. serve wraps serve_asset_request with a
 * fixed GET and origin. The parameterised cases map a URI to the expected body and content type,
 * and find_asset's fallback order is read from its debug log. CorruptedTable rebuilds a table
 * around one altered stream, to show that a decoding failure behaves as a miss and that a missing
 * entry page answers 500.
 */
#include "context/assets/asset_request.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "asset_fixture.hpp"

namespace quillmere {
namespace {

using testing_support::table_of;
using testing_support::text_of;

constexpr std::string_view kOrigin = "https://app.quillmere.com";
// The explicit length keeps exactly these four bytes ahead of the text, so this case checks that a
// binary body passes through unchanged.
const std::string kMp3 = std::string("\xFF\xF3\x40\xC4", 4) + "frame";

// A small web client: what each request must find is told by the file's own text.
std::unique_ptr<BuiltAssetTable> client_table() {
    return table_of({
        {"/index.html", "<!doctype html>entry page"},
        {"/privacy/index.html", "<!doctype html>privacy page"},
        {"/help.html", "<!doctype html>help page"},
        {"/assets/index-3f9a1c2b.js", "console.log('chunk');"},
        {"/images/empty state.svg", "<svg>blank in the name</svg>"},
        {"/assets/LEGACY.JS", "legacy script"},
        {"/sounds/ping.mp3", kMp3},
        {"/robots.txt", "User-agent: *"},
    });
}

// Method, headers and body are fixed, so only the URI varies; kOrigin is the value expected back
// in Access-Control-Allow-Origin.
AssetResponse serve(const Assets& assets, std::string uri, const AssetDebugLog& debug = {}) {
    return serve_asset_request(assets, kOrigin, AssetRequest{std::move(uri), "GET", {}, {}}, debug);
}

struct RequestCase {
    std::string uri;
    std::string body;
    std::string type;
};

// GoogleTest uses this to name a case by its URI in failure output.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.uri;
}

class ServeAssetRequestTest : public testing::TestWithParam<RequestCase> {};

TEST_P(ServeAssetRequestTest, AnswersWithTheFile) {
    const auto table = client_table();
    const AssetResponse response = serve(*table, GetParam().uri);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text_of(response.body), GetParam().body);
    // A found file gets the CORS header first and its content type second; a not-found answer puts
    // them the other way round, as expect_not_found checks.
    EXPECT_THAT(
        response.headers,
        testing::ElementsAre(HttpHeader{"Access-Control-Allow-Origin", std::string(kOrigin)},
                             HttpHeader{"Content-Type", GetParam().type}));
}

// Query and fragment are dropped before lookup, and the fragment starts at the first '#' even when
// a '?' follows it. %20 decodes to the space in a key. A URI on another host or scheme gets the
// entry page rather than its path. The upper-case LEGACY.JS is served as text/html, not as a
// script.
INSTANTIATE_TEST_SUITE_P(
    Requests, ServeAssetRequestTest,
    testing::Values(
        RequestCase{"velto://localhost/", "<!doctype html>entry page", "text/html"},
        RequestCase{"velto://localhost", "<!doctype html>entry page", "text/html"},
        RequestCase{"velto://localhost/index.html", "<!doctype html>entry page", "text/html"},
        RequestCase{"velto://localhost/assets/index-3f9a1c2b.js?v=2#start", "console.log('chunk');",
                    "text/javascript"},
        RequestCase{"velto://localhost/assets/index-3f9a1c2b.js#a?b", "console.log('chunk');",
                    "text/javascript"},
        // Not a key, nor with ".html": the folder's index page, typed by the name "privacy".
        RequestCase{"velto://localhost/privacy", "<!doctype html>privacy page", "text/html"},
        RequestCase{"velto://localhost/privacy/", "<!doctype html>privacy page", "text/html"},
        RequestCase{"velto://localhost/help", "<!doctype html>help page", "text/html"},
        // A route of the web application.
        RequestCase{"velto://localhost/meetings/42/join", "<!doctype html>entry page", "text/html"},
        RequestCase{"velto://localhost/images/empty%20state.svg", "<svg>blank in the name</svg>",
                    "image/svg+xml"},
        RequestCase{"velto://otherhost/assets/index-3f9a1c2b.js", "<!doctype html>entry page",
                    "text/html"},
        RequestCase{"https://app.quillmere.com/privacy", "<!doctype html>entry page", "text/html"},
        RequestCase{"velto://localhost/assets/LEGACY.JS", "legacy script", "text/html"},
        RequestCase{"velto://localhost/sounds/ping.mp3", kMp3, "audio/mpeg"},
        RequestCase{"velto://localhost/robots.txt", "User-agent: *", "text/plain"},
        // Bad escapes and bytes decode as far as they go and then miss.
        RequestCase{"velto://localhost/%FF%zz", "<!doctype html>entry page", "text/html"}));

TEST(FindAssetTest, RecordsEachFallback) {
    const auto table = client_table();
    std::vector<std::string> records;
    const AssetDebugLog debug = [&](std::string_view message) { records.emplace_back(message); };

    // find_asset logs one line per fallback it tries, naming the path without its leading slash:
    // first the name plus .html, then name/index.html, then the entry page. /privacy stops at the
    // second try, so it logs two lines; /meetings/42 reaches the entry page, so it logs three.
    ASSERT_TRUE(find_asset(*table, "/privacy", debug).has_value());
    EXPECT_THAT(records, testing::ElementsAre("Asset `privacy` not found; fallback to privacy.html",
                                              "Asset `privacy` not found; fallback to "
                                              "privacy/index.html"));
    records.clear();
    ASSERT_TRUE(find_asset(*table, "/meetings/42", debug).has_value());
    EXPECT_THAT(records, testing::ElementsAre(
                             "Asset `meetings/42` not found; fallback to meetings/42.html",
                             "Asset `meetings/42` not found; fallback to meetings/42/index.html",
                             "Asset `meetings/42` not found; fallback to index.html"));
}

TEST(FindAssetTest, MakesNoPolicyHeader) {
    const auto table = client_table();
    const auto asset = find_asset(*table, "/index.html");
    ASSERT_TRUE(asset.has_value());
    // For this table, the entry page comes back with no content security policy set.
    EXPECT_EQ(asset->content_security_policy, std::nullopt);
}

TEST(AssetKeyTest, PutsASlashInFrontOnlyWhenMissing) {
    EXPECT_EQ(asset_key_from_path("index.html"), "/index.html");
    EXPECT_EQ(asset_key_from_path("/index.html"), "/index.html");
    EXPECT_EQ(asset_key_from_path(""), "/");
}

// Not found is status 500 with a text/plain body naming the missing asset, written as the key
// without its leading slash.
void expect_not_found(const AssetResponse& response, std::string_view name) {
    EXPECT_EQ(response.status, 500);
    EXPECT_THAT(response.headers, testing::ElementsAre(HttpHeader{"Content-Type", "text/plain"},
                                                       HttpHeader{"Access-Control-Allow-Origin",
                                                                  std::string(kOrigin)}));
    EXPECT_EQ(text_of(response.body), "asset not found: " + std::string(name));
}

TEST(ServeAssetErrorTest, NoEntryPageAnswers500) {
    const auto table = table_of({{"/robots.txt", "User-agent: *"}});
    // With no entry page, the route's last fallback also misses, so the error names the requested
    // path rather than the entry page; a request for the root names index.html.
    expect_not_found(serve(*table, "velto://localhost/meetings/42"), "meetings/42");
    expect_not_found(serve(*table, "velto://localhost/"), "index.html");
}

// The built table with one entry's stream replaced by the given bytes.
class CorruptedTable {
  public:
    // Members are initialised in declaration order, so stream_ and entries_ are ready before
    // table_ is built over entries_. table_ reuses the built table's hash key and displacements,
    // so each key still hashes to its old slot.
    CorruptedTable(const BuiltAssetTable& built, std::string_view key,
                   std::vector<std::uint8_t> stream)
        : stream_(std::move(stream)),
          entries_(built.list_assets().begin(), built.list_assets().end()),
          table_({built.table().files().hash_key, built.table().files().displacements, entries_},
                 {}, {}) {
        // Only entries whose key equals the given key are repointed at stream_; an unknown key
        // leaves the table as built.
        for (AssetEntry& entry : entries_) {
            if (entry.key == key) {
                entry.value = stream_;
            }
        }
    }

    const AssetTable& table() const { return table_; }

  private:
    std::vector<std::uint8_t> stream_;
    std::vector<AssetEntry> entries_;
    AssetTable table_;
};

TEST(ServeAssetErrorTest, CorruptStreamIsAMiss) {
    const auto built = client_table();
    const std::vector<std::uint8_t> corrupt{0x11, 0x22, 0x33};

    const CorruptedTable bad_chunk(*built, "/assets/index-3f9a1c2b.js", corrupt);
    // A stream that fails to decompress makes lookup_asset return nothing, and serving then falls
    // back to the entry page like any other miss.
    EXPECT_EQ(bad_chunk.table().lookup_asset("/assets/index-3f9a1c2b.js"), std::nullopt);
    const AssetResponse fallback =
        serve(bad_chunk.table(), "velto://localhost/assets/index-3f9a1c2b.js");
    EXPECT_EQ(fallback.status, 200);
    EXPECT_EQ(text_of(fallback.body), "<!doctype html>entry page");

    const CorruptedTable bad_entry_page(*built, "/index.html", corrupt);
    // A corrupt entry page leaves the fallback nothing to serve, so the answer is the 500
    // not-found.
    expect_not_found(serve(bad_entry_page.table(), "velto://localhost/"), "index.html");
}

TEST(ServeAssetRequestTest, IgnoresMethodHeadersAndBody) {
    const auto table = client_table();
    const AssetRequest request{
        "velto://localhost/robots.txt", "POST", {{"Origin", "https://x.y"}}, {1, 2}};
    // The CORS header carries the origin passed to serve_asset_request, here "null", not the
    // request's Origin header.
    const AssetResponse response = serve_asset_request(*table, "null", request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(text_of(response.body), "User-agent: *");
    EXPECT_EQ(response.headers.front(), (HttpHeader{"Access-Control-Allow-Origin", "null"}));
}

}  // namespace
}  // namespace quillmere
