/*
 * Tests the progress channel that streams events from the shell back to a page callback.
 * parse_channel_id accepts only "__CHANNEL__:" followed by an unsigned 32-bit decimal. A
 * ProgressChannel bound to a page label pushes small payloads inline as runCallback scripts.
 * Payloads over kMaxPushedJson or kMaxPushedBytes go into the shared ParkedChannelData under a
 * numeric id, and the script fetches them through the channel fetch command. When a channel is
 * destroyed it emits one end event whose index equals the number of events it sent.
 * fetch_parked_data reads the id from a header and hands each parked item out once.
 */
#include "shell/bridge/progress_channel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/bridge/channel_fetch.hpp"

namespace velto {
namespace {

using Json = std::string;
using Raw = std::vector<std::uint8_t>;

TEST(ParseChannelId, ReadsThePrefixedDecimalId) {
    // A leading plus sign is accepted, and 4294967295 is the largest id allowed because ids are
    // 32-bit.
    EXPECT_EQ(parse_channel_id("__CHANNEL__:42"), 42u);
    EXPECT_EQ(parse_channel_id("__CHANNEL__:+42"), 42u);
    EXPECT_EQ(parse_channel_id("__CHANNEL__:4294967295"), 4294967295u);
    // A value that is not a string, lacks the prefix, or spells the prefix in another case is
    // rejected at the prefix stage.
    for (const nlohmann::json& value : {nlohmann::json("42"), nlohmann::json("__channel__:1"),
                                        nlohmann::json(42), nlohmann::json(nullptr)}) {
        EXPECT_EQ(parse_channel_id(value), std::unexpected("invalid channel string")) << value;
    }
    // Once the prefix matches, an empty number, a sign other than plus, a value past 4294967295,
    // trailing letters or a leading space all fail as a bad ID instead.
    for (const char* text : {"__CHANNEL__:", "__CHANNEL__:-1", "__CHANNEL__:4294967296",
                             "__CHANNEL__:1a", "__CHANNEL__: 1"}) {
        EXPECT_EQ(parse_channel_id(text), std::unexpected("invalid channel ID")) << text;
    }
}

// Every channel made here belongs to page "main". Its emitted scripts are recorded in order, and
// its large payloads are parked in the one store the fixture shares across channels.
class ChannelTest : public testing::Test {
  protected:
    ProgressChannel channel(std::uint32_t id) {
        return bind_page_channel(
            id, "main", [this](std::string script) { scripts.push_back(std::move(script)); },
            parked);
    }

    std::vector<std::string> scripts;
    ParkedChannelData parked;
};

// Builds a JSON string literal exactly size bytes long, two quotes plus size - 2 x's, so size must
// be at least 2. For example, json_of_size(5) gives "xxx" with its quotes.
std::string json_of_size(std::size_t size) {
    return "\"" + std::string(size - 2, 'x') + "\"";
}

// Each limit is inclusive: a payload of exactly the limit is pushed, and one byte more is parked.
TEST_F(ChannelTest, PushesSmallPayloadsAndParksLargeOnes) {
    const std::string pushed_json = json_of_size(kMaxPushedJson);
    const std::vector<std::uint8_t> pushed_bytes(kMaxPushedBytes, 7);
    {
        // The inner block makes the channel's destructor run before the assertions, which adds the
        // end script.
        const ProgressChannel progress = channel(9);
        progress.send_progress_event(ParkedBody{Json{pushed_json}});
        progress.send_progress_event(ParkedBody{Json{json_of_size(kMaxPushedJson + 1)}});
        progress.send_progress_event(ParkedBody{Raw{pushed_bytes}});
        progress.send_progress_event(
            ParkedBody{Raw{std::vector<std::uint8_t>(kMaxPushedBytes + 1, 8)}});
    }
    // Four events plus the end script make five.
    ASSERT_EQ(scripts.size(), 5u);
    EXPECT_EQ(scripts[0], "window.__VELTO_INTERNALS__.runCallback(9, { message: " + pushed_json +
                              ", index: 0 })");
    // The first parked item gets data id 0, while the event index is the channel's own count, 1
    // here. When the fetched response arrives it is passed to the same callback id 9.
    EXPECT_EQ(
        scripts[1],
        "window.__VELTO_INTERNALS__.invoke('plugin:__VELTO_CHANNEL__|fetch', null, { headers: "
        "{ 'Velto-Channel-Id': '0' } }).then((response) => "
        "window.__VELTO_INTERNALS__.runCallback(9, { message: response, index: 1 }))"
        ".catch(console.error)");
    // Byte payloads are pushed as a Uint8Array literal whose ArrayBuffer becomes the message.
    EXPECT_TRUE(scripts[2].starts_with(
        "window.__VELTO_INTERNALS__.runCallback(9, { message: new Uint8Array([7,7,"));
    EXPECT_TRUE(scripts[2].ends_with("7]).buffer, index: 2 })"));
    // The second parked item takes the next data id, 1, even though it is a byte payload and the
    // first was JSON.
    EXPECT_NE(scripts[3].find("'Velto-Channel-Id': '1'"), std::string::npos);
    EXPECT_NE(scripts[3].find("index: 3 }"), std::string::npos);
    // Releasing the channel ends the stream with the number of events sent.
    EXPECT_EQ(scripts[4], "window.__VELTO_INTERNALS__.runCallback(9, { end: true, index: 4 })");

    // Parked JSON comes back as JSON text and parked bytes as a byte reply, each unchanged from
    // what was sent.
    EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", "0"}}, "main", parked),
              CommandReply::ok_json_text(json_of_size(kMaxPushedJson + 1)));
    EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", "1"}}, "main", parked),
              CommandReply::ok_bytes(std::vector<std::uint8_t>(kMaxPushedBytes + 1, 8)));
}

// A moved-from channel sends no end event. Only the moved-to channel ends the stream, and its end
// carries index 1 after one event.
TEST_F(ChannelTest, AMovedChannelEndsOnce) {
    {
        ProgressChannel first = channel(3);
        const ProgressChannel second = std::move(first);
        // send_progress_json takes a JSON value and pushes it as compact text.
        second.send_progress_json({{"chunkLength", 5}});
    }
    EXPECT_EQ(
        scripts,
        (std::vector<std::string>{
            R"(window.__VELTO_INTERNALS__.runCallback(3, { message: {"chunkLength":5}, index: 0 }))",
            "window.__VELTO_INTERNALS__.runCallback(3, { end: true, index: 1 })"}));
}

// Each temporary channel emits its event and then its end, so the order is event 1, end 1, event
// 2, end 2. Data ids come from the shared store, so the second channel's parked item gets id 1,
// not 0.
TEST_F(ChannelTest, DataIdsCountAcrossChannels) {
    const std::string large = json_of_size(kMaxPushedJson + 1);
    channel(1).send_progress_event(ParkedBody{Json{large}});
    channel(2).send_progress_event(ParkedBody{Json{large}});
    EXPECT_NE(scripts[0].find("'Velto-Channel-Id': '0'"), std::string::npos);
    EXPECT_NE(scripts[2].find("'Velto-Channel-Id': '1'"), std::string::npos);
}

// Parking 8 items gives them ids 0 through 7 in order.
TEST(FetchParkedData, ReadsTheIdHeaderAndFetchesOnce) {
    ParkedChannelData parked;
    for (int i = 0; i < 8; ++i) {
        parked.park("main", Json{std::to_string(i)});
    }
    // A leading plus is accepted here too, and the fetch removes the item.
    EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", "+7"}}, "main", parked),
              CommandReply::ok_json_text("7"));
    // Fetching the same id a second time finds nothing, because each parked item is handed out
    // only once.
    EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", "7"}}, "main", parked),
              CommandReply::error_message("data not found"));
    EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", "99"}}, "main", parked),
              CommandReply::error_message("data not found"));
    // A header value that is not a plain unsigned 32-bit decimal is reported the same way as a
    // missing header. This covers a negative value, trailing letters, an empty value, leading
    // whitespace, and 2^32.
    for (const char* value : {"-1", "7a", "", "\t7", "4294967296"}) {
        EXPECT_EQ(fetch_parked_data({{"Velto-Channel-Id", value}}, "main", parked),
                  CommandReply::error_message("missing channel id header"))
            << value;
    }
    // With no headers at all, the reply is the same missing-header error.
    EXPECT_EQ(fetch_parked_data({}, "main", parked),
              CommandReply::error_message("missing channel id header"));
    // A refused fetch takes nothing.
    EXPECT_EQ(fetch_parked_data({{"velto-channel-id", "6"}}, "main", parked),
              CommandReply::ok_json_text("6"));
}

}  // namespace
}  // namespace velto
