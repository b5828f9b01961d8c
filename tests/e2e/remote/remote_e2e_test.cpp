// The service's pages as the client meets them on https: the main window on a page of a
// loopback server whose certificate a test authority made, the grants of a development site
// at that address, a meeting window on the same origin, and reads of the program's own pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "app_process.hpp"
#include "port_lock.hpp"
#include "test_authority.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_http_server.hpp"
#include "wait_until.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using test::TestAuthority;
using test::TestHttpServer;
using test::TestReply;
using test::TestRequest;
using namespace std::chrono_literals;

// The pages by the path they are served at (every meeting room the meeting page), the same on
// the service's server and a third party's; a page's report is a POST to /report/<phase>.
const char* page_at(std::string_view target) {
    static constexpr std::pair<std::string_view, const char*> kPages[] = {
        {"/meetingroom/", "meeting.html"},
        {"/framed?", "framed.html"},
        {"/top_navigator", "top_navigator.html"},
        {"/blob_sender", "blob_sender.html"},
    };
    if (target == "/") {
        return "main.html";
    }
    for (const auto& [path, page] : kPages) {
        if (target.starts_with(path)) {
            return page;
        }
    }
    return nullptr;
}

TestReply answer(const TestRequest& request) {
    if (request.method == "POST" && request.target.starts_with("/report/")) {
        return TestReply{.status = 204};
    }
    const char* page = page_at(request.target);
    if (page == nullptr) {
        return TestReply{.status = 404};
    }
    return TestReply{.headers = {{"Content-Type", "text/html"}},
                     .body = read_file(std::filesystem::path(REMOTE_PAGES_DIR) / page)};
}

// The service's pages on its development site as a build for "localhost" names it: the grant
// is for port 3000, which the tests that need it take in turn (a lock in the test list).
constexpr const char* kSiteHost = "localhost";

class RemotePages : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(home_);
        server_ = std::make_unique<TestHttpServer>(answer, authority_,
                                                   test::ListenAddress{"127.0.0.1", 3000});
    }
    void TearDown() override { remove_test_folder(home_); }

    // Starts the client on the server's page at `path`, accepting `certificate` for its host.
    std::unique_ptr<AppProcess> start_client(const std::string& certificate,
                                             const std::string& path = "/") {
        const auto file = home_ / "certificate.pem";
        std::ofstream(file) << certificate;
        return std::make_unique<AppProcess>(
            REMOTE_E2E_APP, std::vector<std::string>{origin() + path, file.string()},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }

    std::string origin() const { return server_->origin_for_host(kSiteHost); }

    // The body of the page's report of `phase` to `server` (the service's unless given), or
    // null when none came in time.
    json report(const std::string& phase, std::chrono::milliseconds limit = 60s,
                const TestHttpServer* server = nullptr) const {
        json report = nullptr;
        wait_until(
            [&] {
                for (const auto& request : (server ? server : server_.get())->requests()) {
                    if (request.method == "POST" && request.target == "/report/" + phase) {
                        report = json::parse(request.body, nullptr, false);
                        return true;
                    }
                }
                return false;
            },
            limit);
        return report;
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-remote-e2e-" + std::to_string(getpid()));
    const TestAuthority authority_ = TestAuthority::make();
    const PortLock port_lock_;
    std::unique_ptr<TestHttpServer> server_;
};

TEST_F(RemotePages, TheServicesPagesGetTheirGrantsAMeetingWindowAndTheOwnPages) {
    const auto client = start_client(authority_.certificate_pem);
    const json main = report("main");
    ASSERT_TRUE(main.is_object()) << "the main page reported nothing";
    EXPECT_EQ(main["origin"], origin());
    EXPECT_EQ(main["granted"], json({{"resolved", {"main"}}}));
    EXPECT_EQ(main["ungranted"],
              json({{"rejected", "Command plugin:window|show not allowed by ACL"}}));
    // The own scheme answers the service's origin so that its script may read the answer.
    EXPECT_EQ(main["ownPage"], json({{"status", 200}, {"title", "Quillmere"}}));
    EXPECT_EQ(main["meeting"], json({{"resolved", nullptr}}));

    const json meeting = report("meeting");
    ASSERT_TRUE(meeting.is_object()) << "the meeting page reported nothing";
    EXPECT_EQ(meeting["address"], origin() + "/meetingroom/remote");
    ASSERT_TRUE(meeting["windows"].contains("resolved")) << meeting;
    auto labels = meeting["windows"]["resolved"].get<std::vector<std::string>>();
    std::ranges::sort(labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"main", "meeting-remote"}));
    EXPECT_EQ(meeting["ungranted"],
              json({{"rejected", "Command plugin:window|show not allowed by ACL"}}));
}

// A third party's frame in the service's page takes the top window to its own origin, where
// the page learns the key; its Blob bodies to the channel fetch and to a bare name, which no
// grant decides, are answered unread, and the client lives on and answers. The engine lets a
// frame of another origin do that without a user gesture only within the top page's site, so
// the third party is the service's host on a port that no grant names.
TEST_F(RemotePages, AThirdPartysBlobBodiesLeaveTheClientRunning) {
    const TestHttpServer third_party(answer, authority_);
    const std::string third_origin = third_party.origin_for_host(kSiteHost);
    const auto client = start_client(authority_.certificate_pem,
                                     "/framed?frame=" + third_origin + "/top_navigator");
    const json blob = report("blob", 60s, &third_party);
    ASSERT_TRUE(blob.is_object()) << "the third party's page reported nothing";
    EXPECT_EQ(blob["origin"], third_origin);
    EXPECT_EQ(blob["keyLearnt"], true);
    const auto failure = [](std::string_view text) {
        return json({{"status", 200}, {"response", "error"}, {"text", json(text).dump()}});
    };
    EXPECT_EQ(blob["fetch"], failure("missing channel id header"));
    EXPECT_EQ(blob["bare"], failure("Command x not found"));
    EXPECT_EQ(blob["after"], json({{"rejected", "missing channel id header"}}));
    EXPECT_TRUE(client->running());
}

// Only the allowed certificate is accepted: with one from another authority the client runs
// on, but its page never loads.
TEST_F(RemotePages, AnotherCertificateForTheHostIsRefused) {
    const auto client = start_client(TestAuthority::make().certificate_pem);
    EXPECT_EQ(report("main", 10s), nullptr);
    EXPECT_TRUE(server_->requests().empty()) << server_->requests().front().target;
    EXPECT_TRUE(client->running());
}

}  // namespace
}  // namespace velto::e2e
