// The updater's commands as a page reaches them through the shell: a check that offers an
// update leaves it in the calling web view's table until the page closes it.
#include <gtest/gtest.h>

#include "context/build_application_context.hpp"
#include "minisign_keys.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "shell/state/handle_table.hpp"
#include "test_http_server.hpp"
#include "window_commands/window_commands_fixture.hpp"

namespace velto::testing {
namespace {

nlohmann::json updater_settings(const std::string& endpoint) {
    return {{"endpoints", {endpoint}},
            {"pubkey", "unused by a check"},
            {"dangerousInsecureTransportProtocol", true}};
}

TEST(UpdaterCommands, CheckOffersAnUpdateThatThePageCloses) {
    const test::TestHttpServer feed(
        [](const test::TestRequest&) {
            return test::TestReply{.body = R"({"version": "v3.2.0", "notes": "n",
                "pub_date": "2026-05-01T12:30:00+00:00", "platforms": {"linux-x86_64":
                {"url": "https://dl.example/u.tar.gz", "signature": "s"}}})"};
        },
        std::nullopt);
    CommandsRun run;
    run.shell_run().inputs.plugin_settings["updater"] =
        updater_settings(feed.url("/{{target}}/{{arch}}"));
    run.shell_run().inputs.context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    run.shell_run().add(build_updater_plugin(new_updater_options()));
    run.run([&](const PageCaller& page) {
        const auto check = page.call("updater", "check", nlohmann::json::object());
        ASSERT_TRUE(check.ok()) << check.error();
        const auto info = check.value();
        EXPECT_EQ(info["currentVersion"], "3.1.54");
        EXPECT_EQ(info["version"], "3.2.0");
        EXPECT_EQ(info["date"], "2026-05-01T12:30:00Z");
        EXPECT_EQ(info["body"], "n");
        EXPECT_EQ(info["rawJson"]["version"], "v3.2.0");
        const auto table = page.shell().webview_handles("main");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->size(), 1u);

        const nlohmann::json rid = {{"rid", info["rid"]}};
        EXPECT_TRUE(page.call("resources", "close", CommandBody(rid)).ok());
        EXPECT_EQ(table->size(), 0u);
        EXPECT_EQ(page.call("resources", "close", CommandBody(rid)).error(),
                  "The resource id " + info["rid"].dump() + " is invalid.");

        EXPECT_EQ(page.call("updater", "check",
                            nlohmann::json{{"headers", nlohmann::json::array({nlohmann::json::array(
                                                           {"Bad Name", "v"})})}})
                      .error(),
                  "invalid HTTP header name");
        EXPECT_FALSE(page.call("updater", "unknown", nlohmann::json::object()).known);
    });
    ASSERT_FALSE(feed.requests().empty());
    EXPECT_EQ(feed.requests().front().target, "/linux/x86_64");
}

// The archive's and the update's ids are of different kinds; neither stands for the other.
TEST(UpdaterCommands, DownloadStoresTheVerifiedArchiveUnderItsOwnKind) {
    const test::MinisignKeys keys;
    const std::string archive = "archive bytes";
    const std::string signature = keys.sign(archive);
    std::string archive_url;
    const test::TestHttpServer feed(
        [&](const test::TestRequest& request) {
            if (request.target == "/archive") {
                return test::TestReply{.body = archive};
            }
            return test::TestReply{.body = nlohmann::json{{"version", "3.2.0"},
                                                          {"url", archive_url},
                                                          {"signature", signature}}
                                               .dump()};
        },
        std::nullopt);
    archive_url = feed.url("/archive");
    CommandsRun run;
    auto settings = updater_settings(feed.url("/feed"));
    settings["pubkey"] = keys.public_key();
    run.shell_run().inputs.plugin_settings["updater"] = settings;
    run.shell_run().inputs.context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    run.shell_run().add(build_updater_plugin(new_updater_options()));
    run.run([&](const PageCaller& page) {
        const auto check = page.call("updater", "check", nlohmann::json::object());
        ASSERT_TRUE(check.ok()) << check.error();
        const auto update = check.value()["rid"];
        const auto download = page.call(
            "updater", "download", nlohmann::json{{"rid", update}, {"onEvent", "__CHANNEL__:7"}});
        ASSERT_TRUE(download.ok()) << download.error();
        const auto bytes = download.value();
        EXPECT_EQ(page.call("updater", "download",
                            nlohmann::json{{"rid", bytes}, {"onEvent", "__CHANNEL__:8"}})
                      .error(),
                  "The resource id " + bytes.dump() + " is invalid.");
        EXPECT_EQ(page.call("updater", "install",
                            nlohmann::json{{"updateRid", bytes}, {"bytesRid", update}})
                      .error(),
                  "The resource id " + bytes.dump() + " is invalid.");
        EXPECT_EQ(page.shell().webview_handles("main")->size(), 2u);
    });
}

TEST(UpdaterCommands, RefusedSettingsStopTheStart) {
    ShellRun run;
    run.inputs.plugin_settings["updater"] = {{"pubkey", "k"}, {"endpoints", {"http://a.example/"}}};
    run.add(build_updater_plugin(new_updater_options()));
    const auto status = run.run();
    ASSERT_FALSE(status);
    EXPECT_NE(status.error().message.find(
                  "Error deserializing 'plugins.updater' within your Velto configuration: The "
                  "configured updater endpoint must use a secure protocol like `https`."),
              std::string::npos)
        << status.error().message;
}

}  // namespace
}  // namespace velto::testing
