/*
 * Tests reading the updater settings from JSON, which gives either settings or an error text. Each
 * wrong shape is pinned to an exact message. Endpoints are stored as parsed addresses and
 * windows.installMode as an enum. A switch, accepted in camelCase or kebab-case, lets endpoints
 * use plain http.
 */
#include "plugins/updater/updater_settings.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

using nlohmann::json;

// The endpoint's path is checked to show it is kept parsed, not as text. The insecure switch is
// false when absent.
TEST(UpdaterSettings, ReadsTheConfiguredObject) {
    const auto settings = read_updater_settings(json::parse(R"({
        "active": true, "dialog": true,
        "endpoints": ["https://app.quillmere.com/update-metadata.json"],
        "pubkey": "key", "windows": {"installMode": "passive"}})"));
    ASSERT_TRUE(settings) << settings.error();
    ASSERT_EQ(settings->endpoints.size(), 1u);
    EXPECT_EQ(settings->endpoints[0].path, "/update-metadata.json");
    EXPECT_EQ(settings->pubkey, "key");
    ASSERT_TRUE(settings->windows);
    EXPECT_EQ(settings->windows->install_mode, InstallMode::passive);
    EXPECT_FALSE(settings->dangerous_insecure_transport_protocol);
}

// "{}" fails on pubkey. Giving the switch in both spellings counts as one field given twice.
// Without the switch an http endpoint is refused.
TEST(UpdaterSettings, RefusesWrongShapes) {
    const struct {
        const char* settings;
        const char* error;
    } cases[] = {
        {R"(null)", "invalid type: null, expected struct Config"},
        {R"({})", "missing field `pubkey`"},
        {R"({"pubkey": 1})", "invalid type: number, expected a string"},
        {R"({"pubkey": "k", "endpoints": ["http://app.quillmere.com/u.json"]})",
         "The configured updater endpoint must use a secure protocol like `https`."},
        {R"({"pubkey": "k", "dangerousInsecureTransportProtocol": true,
             "dangerous-insecure-transport-protocol": true})",
         "duplicate field `dangerousInsecureTransportProtocol`"},
        {R"({"pubkey": "k", "windows": {"installMode": "loud"}})",
         "unknown variant \"loud\", expected one of `basicUi`, `quiet`, `passive`"},
    };
    for (const auto& c : cases) {
        const auto settings = read_updater_settings(json::parse(c.settings));
        ASSERT_FALSE(settings) << c.settings;
        EXPECT_EQ(settings.error(), c.error) << c.settings;
    }
}

// The kebab-case spelling alone sets the switch, which then admits an http endpoint; "windows":
// null reads as no windows settings.
TEST(UpdaterSettings, InsecureSwitchAllowsPlainHttpAndNullWindowsIsAbsent) {
    const auto settings = read_updater_settings(json::parse(R"({
        "pubkey": "k", "windows": null, "dangerous-insecure-transport-protocol": true,
        "endpoints": ["http://localhost:8080/u.json"]})"));
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_FALSE(settings->windows);
    EXPECT_TRUE(settings->dangerous_insecure_transport_protocol);
}

}  // namespace
}  // namespace velto
