// The updater's commands as a page reaches them through the shell: a check that offers an
// update leaves it in the calling web view's table until the page closes it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "context/build_application_context.hpp"
#include "minisign_keys.hpp"
#include "plugins/updater/updater_plugin.hpp"
#include "shell/state/handle_table.hpp"
#include "test_http_server.hpp"
#include "window_commands/window_commands_fixture.hpp"

namespace velto::testing {
namespace {

// The feed in these tests is a local http server, so the insecure-transport flag is needed.
// Without it the endpoint is refused at start, as RefusedSettingsStopTheStart shows.
nlohmann::json updater_settings(const std::string& endpoint) {
    return {{"endpoints", {endpoint}},
            {"pubkey", "unused by a check"},
            {"dangerousInsecureTransportProtocol", true}};
}

TEST(UpdaterCommands, CheckOffersAnUpdateThatThePageCloses) {
    // The version has a leading "v" and the date an explicit +00:00. The answer normalises both
    // ("3.2.0", "...Z"), while rawJson keeps the text as served.
    const test::TestHttpServer feed(
        [](const test::TestRequest&) {
            return test::TestReply{.body = R"({"version": "v3.2.0", "notes": "n",
                "pub_date": "2026-05-01T12:30:00+00:00", "platforms": {"linux-x86_64":
                {"url": "https://dl.example/u.tar.gz", "signature": "s"}}})"};
        },
        std::nullopt);
    CommandsRun run;
    // The endpoint's {{target}} and {{arch}} are filled in by the updater. The last assertion
    // expects them as "/linux/x86_64".
    run.shell_run().inputs.plugin_settings["updater"] =
        updater_settings(feed.url("/{{target}}/{{arch}}"));
    run.shell_run().inputs.context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    run.shell_run().add(build_updater_plugin(new_updater_options()));
    // The steps run on the driver thread once the main window is ready, and the shell quits when
    // they return.
    run.run([&](const PageCaller& page) {
        const auto check = page.call("updater", "check", nlohmann::json::object());
        ASSERT_TRUE(check.ok()) << check.error();
        const auto info = check.value();
        EXPECT_EQ(info["currentVersion"], "3.1.54");
        EXPECT_EQ(info["version"], "3.2.0");
        EXPECT_EQ(info["date"], "2026-05-01T12:30:00Z");
        EXPECT_EQ(info["body"], "n");
        EXPECT_EQ(info["rawJson"]["version"], "v3.2.0");
        // The table of handles is per web view. After the check, it holds one entry: the offered
        // update.
        const auto table = page.shell().webview_handles("main");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->size(), 1u);

        const nlohmann::json rid = {{"rid", info["rid"]}};
        // Closing the update removes it from the table. Closing the same id a second time fails
        // with the invalid-id text, which quotes the id as JSON.
        EXPECT_TRUE(page.call("resources", "close", CommandBody(rid)).ok());
        EXPECT_EQ(table->size(), 0u);
        EXPECT_EQ(page.call("resources", "close", CommandBody(rid)).error(),
                  "The resource id " + info["rid"].dump() + " is invalid.");

        // A header name containing a space is refused during the check, with its own message.
        EXPECT_EQ(page.call("updater", "check",
                            nlohmann::json{{"headers", nlohmann::json::array({nlohmann::json::array(
                                                           {"Bad Name", "v"})})}})
                      .error(),
                  "invalid HTTP header name");
        // An unknown command is not taken by the updater's dispatch, so the answer is marked not
        // known rather than failed.
        EXPECT_FALSE(page.call("updater", "unknown", nlohmann::json::object()).known);
    });
    // Checked after the run, when the feed has seen the check's request.
    ASSERT_FALSE(feed.requests().empty());
    EXPECT_EQ(feed.requests().front().target, "/linux/x86_64");
}

// The archive's and the update's ids are of different kinds; neither stands for the other.
TEST(UpdaterCommands, DownloadStoresTheVerifiedArchiveUnderItsOwnKind) {
    const test::MinisignKeys keys;
    const std::string archive = "archive bytes";
    const std::string signature = keys.sign(archive);
    // Filled in after the server is built, because the address depends on the server's port. The
    // handler reads it through the reference.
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
        // This is the update's id. The download answers with a separate id for the stored bytes.
        const auto update = check.value()["rid"];
        const auto download = page.call(
            "updater", "download", nlohmann::json{{"rid", update}, {"onEvent", "__CHANNEL__:7"}});
        ASSERT_TRUE(download.ok()) << download.error();
        const auto bytes = download.value();
        // The bytes' id given where an update id is expected is refused as invalid.
        EXPECT_EQ(page.call("updater", "download",
                            nlohmann::json{{"rid", bytes}, {"onEvent", "__CHANNEL__:8"}})
                      .error(),
                  "The resource id " + bytes.dump() + " is invalid.");
        // With the two ids swapped, the refusal quotes the id passed as updateRid.
        EXPECT_EQ(page.call("updater", "install",
                            nlohmann::json{{"updateRid", bytes}, {"bytesRid", update}})
                      .error(),
                  "The resource id " + bytes.dump() + " is invalid.");
        // Both the update and the archive stay in the main web view's table: two entries.
        EXPECT_EQ(page.shell().webview_handles("main")->size(), 2u);
    });
}

// The shell with the updater asking `endpoint`, and `steps` run as the main window's page.
void with_updater(const std::string& endpoint, const std::string& pubkey,
                  const std::function<void(const PageCaller&)>& steps) {
    // Same setup as the tests above, with a caller-chosen public key. It returns once steps have
    // returned and the loop has ended.
    CommandsRun run;
    auto settings = updater_settings(endpoint);
    settings["pubkey"] = pubkey;
    run.shell_run().inputs.plugin_settings["updater"] = settings;
    run.shell_run().inputs.context =
        std::make_shared<quillmere::ApplicationContext>(quillmere::build_application_context());
    run.shell_run().add(build_updater_plugin(new_updater_options()));
    run.run(steps);
}

// The added text is placed before the closing brace, so it must begin with a comma.
std::string manifest_with(std::string_view more) {
    return R"({"version": "3.2.0", "url": "https://dl.example/u.tar.gz", "signature": "s")" +
           std::string(more) + "}";
}

// Builds empty arrays nested levels deep; nested(3) gives "[[[]]]".
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Copying the manifest into the answer recurses once a level: deep ones are refused first,
// like a body that is not JSON. The document's own object is the first level.
TEST(UpdaterCommands, ManifestsNestedPastTheBoundAreRefusedBeforeAnyCopy) {
    // The manifest object is level 1. So 511 nested arrays under "extra" reach depth 512 and are
    // accepted, while 512 reach 513 and are refused. The last two cases go far past the bound,
    // under a plain key and under "url".
    const struct {
        const char* name;
        std::string body;
        bool offered;
    } cases[] = {
        {"a key at the bound", manifest_with(R"(, "extra": )" + nested(511)), true},
        {"a key past the bound", manifest_with(R"(, "extra": )" + nested(512)), false},
        {"a key 100000 deep", manifest_with(R"(, "extra": )" + nested(100'000)), false},
        {"the url 100000 deep",
         R"({"version": "3.2.0", "signature": "s", "url": )" + nested(100'000) + "}", false},
    };
    // Each case gets its own feed and its own shell run.
    for (const auto& c : cases) {
        const test::TestHttpServer feed(
            [&](const test::TestRequest&) { return test::TestReply{.body = c.body}; },
            std::nullopt);
        with_updater(feed.url("/feed"), "k", [&](const PageCaller& page) {
            const auto check = page.call("updater", "check", nlohmann::json::object());
            if (c.offered) {
                ASSERT_TRUE(check.ok()) << c.name << ": " << check.error();
                // An accepted deep value comes back unchanged in rawJson.
                EXPECT_EQ(check.value()["rawJson"]["extra"].dump(), nested(511)) << c.name;
            } else {
                // A refused manifest fails with the same text as a body that does not decode.
                EXPECT_EQ(check.error(),
                          "error decoding response body for url (" + feed.url("/feed") + ")")
                    << c.name;
            }
        });
    }
}

// A manifest is read up to its bound: a longer body stops there, and one whose length says it
// is longer is refused before its first byte (which comes only after a minute here).
TEST(UpdaterCommands, ManifestBodiesEndAtTheirBound) {
    constexpr std::size_t kMiB = 1024 * 1024;
    // The manifest ending in an open "notes" string, followed by the closing brace.
    const std::string head = manifest_with(R"(, "notes": ")");
    // Sized so the result is exactly 2 MiB (2097152 bytes). Dropping the brace leaves head.size()
    // - 1 characters, and the closing quote and brace add 2.
    const std::string notes(2 * kMiB - (head.size() - 1) - 2, 'n');
    const std::string at_bound = head.substr(0, head.size() - 1) + notes + "\"}";
    ASSERT_EQ(at_bound.size(), 2 * kMiB);
    // Sent sixteen times without a Content-Length: 16 MiB of spaces, which must be cut off at 2
    // MiB.
    const std::string spaces(kMiB, ' ');
    const struct {
        const char* name;
        test::TestReply reply;
        bool offered;
    } cases[] = {
        {"at the bound", {.body = at_bound}, true},
        {"running on", {.body = spaces, .content_length = false, .repeat = 16}, false},
        {"declared longer",
         {.body = "{}", .delay = std::chrono::minutes(1), .declared_length = 1'000'000'000'000'000},
         false},
    };
    for (const auto& c : cases) {
        const test::TestHttpServer feed([&](const test::TestRequest&) { return c.reply; },
                                        std::nullopt);
        with_updater(feed.url("/feed"), "k", [&](const PageCaller& page) {
            const auto began = std::chrono::steady_clock::now();
            const auto check = page.call("updater", "check", nlohmann::json::object());
            // The "declared longer" case delays its body by a minute. Finishing in under 30
            // seconds shows the declared length alone caused the refusal.
            EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << c.name;
            if (c.offered) {
                ASSERT_TRUE(check.ok()) << c.name << ": " << check.error();
                EXPECT_EQ(check.value()["body"], notes) << c.name;
            } else {
                EXPECT_EQ(check.error(),
                          "response body larger than 2 MiB for url (" + feed.url("/feed") + ")")
                    << c.name;
            }
        });
    }
}

// An error quotes the server's version, signature or address up to 200 characters.
TEST(UpdaterCommands, ErrorsQuoteTheServersTextShortened) {
    // 10001 characters. The '!' makes the pre-release part invalid.
    const std::string long_part = std::string(10'000, 'a') + "!";
    // What an error should show: the first 200 characters, then an ellipsis.
    const std::string quoted_part = std::string(200, 'a') + "\u2026";
    // Base64 text far longer than 200 characters, whose signature the download cannot decode.
    const std::string unusable = test::base64_of(std::string(3'000, '\xff'));
    // An address whose request cannot be sent; the path makes it 5000 characters longer than the
    // quote allows.
    const std::string far_address = "http://127.0.0.1:1/" + std::string(5'000, 'p');
    std::mutex mutex;  // the feed answers on its own threads
    nlohmann::json manifest;
    // Changes the manifest that the feed serves on its next request.
    const auto answer_with = [&](std::string version, std::string url, std::string signature) {
        std::lock_guard lock(mutex);
        manifest = {{"version", version}, {"url", url}, {"signature", signature}};
    };
    const test::TestHttpServer feed(
        [&](const test::TestRequest&) {
            std::lock_guard lock(mutex);
            return test::TestReply{.body = manifest.dump()};
        },
        std::nullopt);
    const test::MinisignKeys keys;
    with_updater(feed.url("/feed"), keys.public_key(), [&](const PageCaller& page) {
        // The bad version fails the check itself, before any download.
        answer_with("3.2.0-" + long_part, feed.url("/archive"), "s");
        EXPECT_EQ(page.call("updater", "check", nlohmann::json::object()).error(),
                  "invalid character in pre-release identifier \"" + quoted_part + "\"");

        // Checks again, so the manifest currently set is offered, then downloads it and returns
        // the error.
        const auto download_error = [&] {
            const auto check = page.call("updater", "check", nlohmann::json::object());
            EXPECT_TRUE(check.ok()) << check.error();
            return page
                .call("updater", "download",
                      nlohmann::json{{"rid", check.value()["rid"]}, {"onEvent", "__CHANNEL__:1"}})
                .error();
        };
        answer_with("3.2.0", feed.url("/archive"), unusable);
        EXPECT_EQ(download_error(), "The signature " + unusable.substr(0, 200) +
                                        "\u2026 could not be decoded, please check if it is a "
                                        "valid base64 string. The signature must be the contents "
                                        "of the `.sig` file generated by the Velto bundler, as a "
                                        "string.");
        // The same bad signature, now with an unreachable archive address. This error is about
        // sending the request, not about the signature.
        answer_with("3.2.0", far_address, unusable);
        EXPECT_EQ(download_error(),
                  "error sending request for url (" + far_address.substr(0, 200) + "\u2026)");
    });
}

// An http endpoint without the insecure-transport flag makes the start fail. ShellRun is used
// directly because no page steps would run.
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
