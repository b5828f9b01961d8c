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
#include <vector>

#include "app_process.hpp"
#include "port_3000_lock.hpp"
#include "test_authority.hpp"
#include "test_files.hpp"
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

// The pages, every meeting room the meeting page; a page's report is a POST to /report/<phase>.
TestReply answer(const TestRequest& request) {
    if (request.method == "POST" && request.target.starts_with("/report/")) {
        return TestReply{.status = 204};
    }
    const char* page = request.target == "/"                         ? "main.html"
                       : request.target.starts_with("/meetingroom/") ? "meeting.html"
                                                                     : nullptr;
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
    void TearDown() override { std::filesystem::remove_all(home_); }

    // Starts the client on the server's main page, accepting `certificate` for its host.
    std::unique_ptr<AppProcess> start_client(const std::string& certificate) {
        const auto file = home_ / "certificate.pem";
        std::ofstream(file) << certificate;
        return std::make_unique<AppProcess>(
            REMOTE_E2E_APP, std::vector<std::string>{origin() + "/", file.string()},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }

    std::string origin() const { return server_->origin_for_host(kSiteHost); }

    // The body of the page's report of `phase`, or null when none came in time.
    json report(const std::string& phase, std::chrono::milliseconds limit = 60s) const {
        json report = nullptr;
        wait_until(
            [&] {
                for (const auto& request : server_->requests()) {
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
    const Port3000Lock port_lock_;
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
