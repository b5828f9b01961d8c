// Downloads from a loopback HTTPS server: events in order, status errors, signatures.
#include "plugins/updater/update_download.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "minisign_keys.hpp"
#include "test_http_server.hpp"

namespace velto {
namespace {

using nlohmann::json;
using test::TestReply;

// The function-local static makes the authority once, and every server and transport in this file
// trusts it.
const test::TestAuthority& authority() {
    static const auto made = test::TestAuthority::make();
    return made;
}

// One key pair signs the archives and supplies the public key checked by download_update.
const test::MinisignKeys& keys() {
    static const test::MinisignKeys made;
    return made;
}

// Collects the events in the order the callback received them, along with the final bytes or
// error.
struct Download {
    std::vector<json> events;
    std::expected<std::vector<std::uint8_t>, std::string> result;
};

class UpdateDownload : public ::testing::Test {
  protected:
    // Each call starts a new server that always answers with reply. server_ keeps the latest one
    // so its requests can be read afterwards.
    Download download(TestReply reply, std::string signature) {
        server_ = std::make_unique<test::TestHttpServer>(
            [reply](const test::TestRequest&) { return reply; }, authority());
        update_.download_url = parse_web_address(server_->url("/u.tar.gz")).value();
        update_.signature = std::move(signature);
        update_.public_key = keys().public_key();
        Download done;
        // The transport trusts only the test authority, finds no environment variables and uses
        // stall_ as the tests have set it.
        done.result = download_update(
            update_, [&](const json& event) { done.events.push_back(event); },
            {authority().authority_pem,
             [](std::string_view) { return std::optional<std::string>(); }, stall_});
        return done;
    }

    PendingUpdate update_;
    StallBound stall_;
    std::unique_ptr<test::TestHttpServer> server_;
};

// 40,000 bytes, larger than one chunk, so progress arrives in several events.
const std::string kArchive(40'000, 'a');

TEST_F(UpdateDownload, SendsStartedProgressAndFinishedThenVerifies) {
    const auto done = download({.body = kArchive, .chunks = 4}, keys().sign(kArchive));
    ASSERT_TRUE(done.result) << done.result.error();
    EXPECT_EQ(done.result->size(), kArchive.size());
    // At least Started, one Progress and Finished are expected.
    ASSERT_GE(done.events.size(), 3u);
    EXPECT_EQ(done.events.front(),
              json::parse(R"({"event": "Started", "data": {"contentLength": 40000}})"));
    EXPECT_EQ(done.events.back(), json::parse(R"({"event": "Finished"})"));
    std::size_t total = 0;
    // The loop skips the first and last events and sums every Progress chunk in between; the sum
    // must equal the body size.
    for (std::size_t i = 1; i + 1 < done.events.size(); ++i) {
        EXPECT_EQ(done.events[i]["event"], "Progress");
        total += done.events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(total, kArchive.size());
    EXPECT_EQ(server_->requests().at(0).values("Accept"),
              std::vector<std::string>{"application/octet-stream"});
}

TEST_F(UpdateDownload, ContentLengthMissingOrEmptyBody) {
    const auto unsized =
        download({.body = kArchive, .content_length = false}, keys().sign(kArchive));
    ASSERT_TRUE(unsized.result) << unsized.result.error();
    // Without a Content-Length header, Started reports contentLength as null.
    EXPECT_EQ(unsized.events.front()["data"]["contentLength"], nullptr);

    const auto empty = download({.body = ""}, keys().sign(""));
    ASSERT_TRUE(empty.result) << empty.result.error();
    // An empty body sends no Started and no Progress, only Finished.
    EXPECT_EQ(empty.events, std::vector<json>{json::parse(R"({"event": "Finished"})")});
}

TEST_F(UpdateDownload, StatusAndSignatureFailures) {
    // A status error ends the download before any event is sent.
    const auto missing = download({.status = 404, .reason = "Not Found", .body = "gone"}, "");
    EXPECT_EQ(missing.result.error(), "`Download request failed with status: 404 Not Found`");
    EXPECT_TRUE(missing.events.empty());

    const auto tampered = download({.body = kArchive + "x"}, keys().sign(kArchive));
    // The signature is checked after the body is complete, so Finished was already sent.
    EXPECT_EQ(tampered.result.error(), "The signature verification failed");
    EXPECT_EQ(tampered.events.back(), json::parse(R"({"event": "Finished"})"));
}

TEST_F(UpdateDownload, PagesHeadersAreSentAsGiven) {
    // Appended headers are sent as given: repeated names go out once per value, and Accept
    // replaces the default.
    update_.headers.append("Accept", "text/plain");
    update_.headers.append("X-Twice", "1");
    update_.headers.append("X-Twice", "2");
    ASSERT_TRUE(download({.body = kArchive}, keys().sign(kArchive)).result);
    const auto request = server_->requests().at(0);
    EXPECT_EQ(request.values("Accept"), std::vector<std::string>{"text/plain"});
    EXPECT_EQ(request.values("X-Twice"), (std::vector<std::string>{"1", "2"}));
}

// The archive is held in memory: a body that runs on past the bound ends the download there,
// and one whose length says it is longer is refused before its first byte, which comes only
// after a minute here.
TEST_F(UpdateDownload, ArchivesEndAtTheirBound) {
    // The body is 1 MiB blocks repeated kArchiveMaxBytes / 1 MiB + 1 times, so it runs one block
    // past the 256 MiB bound.
    const std::string error = "response body larger than 256 MiB for url (";
    const std::string block(1024 * 1024, 'a');
    const auto running_on = download(
        {.body = block, .content_length = false, .repeat = kArchiveMaxBytes / block.size() + 1},
        keys().sign("a"));
    EXPECT_EQ(running_on.result.error(), error + server_->url("/u.tar.gz") + ")");
    std::uint64_t received = 0;
    for (const auto& event : running_on.events) {
        // No Finished is sent, and the bytes reported through Progress never exceed the bound.
        EXPECT_NE(event["event"], "Finished");
        received += event.value("data", json::object()).value("chunkLength", std::uint64_t{0});
    }
    EXPECT_LE(received, kArchiveMaxBytes);

    const auto began = std::chrono::steady_clock::now();
    // A declared length of 2^40 bytes is refused right after the head, without waiting the minute
    // for the body.
    const auto declared = download(
        {.body = "a", .delay = std::chrono::minutes(1), .declared_length = std::uint64_t{1} << 40},
        keys().sign("a"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(declared.result.error(), error + server_->url("/u.tar.gz") + ")");
    EXPECT_TRUE(declared.events.empty());
}

// No time-out is given: only the stall bound, here under 1 KiB/s for 1 s, ends these.
TEST_F(UpdateDownload, StalledAnswersEndWithTheRequestsError) {
    // Sets the stall period to one second.
    stall_.period = std::chrono::seconds(1);
    const struct {
        const char* name;
        TestReply reply;
        // The trickling case expects an empty prefix, so only its ending is checked.
        const char* error;  // how the error starts: the first byte may come after the bound
    } cases[] = {
        {"silent after the head",
         {.body = "a", .delay = std::chrono::minutes(1)},
         "error sending request for url"},
        {"stopped mid-body",
         {.body = std::string(64 * 1024, 'a'),
          .declared_length = 50 * 1024 * 1024,
          .hold = std::chrono::minutes(1)},
         "request or response body error for url"},
        {"trickling",
         {.body = std::string(256 * 120, 'a'), .delay = std::chrono::seconds(1), .chunks = 120},
         ""},
    };
    // Each case must fail within 20 s and name the download URL at the end of its error.
    for (const auto& c : cases) {
        const auto began = std::chrono::steady_clock::now();
        const auto stalled = download(c.reply, keys().sign("a"));
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << c.name;
        ASSERT_FALSE(stalled.result) << c.name;
        EXPECT_TRUE(stalled.result.error().starts_with(c.error)) << stalled.result.error();
        EXPECT_TRUE(
            stalled.result.error().ends_with(" for url (" + server_->url("/u.tar.gz") + ")"))
            << stalled.result.error();
    }
}

// Only digits, with an optional leading plus, are read. Whitespace, a minus sign, an empty value
// and 18446744073709551616, one past the largest 64-bit unsigned value, give nullopt.
TEST(ContentLength, ReadsOnlyPlainDecimals) {
    const struct {
        const char* value;
        std::optional<std::uint64_t> length;
    } cases[] = {{"42", 42},
                 {"+42", 42},
                 {" 42", std::nullopt},
                 {"4 2", std::nullopt},
                 {"-1", std::nullopt},
                 {"18446744073709551616", std::nullopt},
                 {"", std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(read_content_length(c.value), c.length) << c.value;
    }
}

}  // namespace
}  // namespace velto
