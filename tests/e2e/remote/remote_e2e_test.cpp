// The service's pages as the client meets them on https: the main window on a page of a
// loopback server whose certificate a test authority made, the grants of a development site
// at that address, a meeting window on the same origin, and reads of the program's own pages.
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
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
#include "x_display.hpp"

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
        {"/meetingroom/", "meeting.html"},         {"/framed?", "framed.html"},
        {"/top_navigator", "top_navigator.html"},  {"/blob_sender", "blob_sender.html"},
        {"/failing_links?", "failing_links.html"},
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
            REMOTE_E2E_APP,
            std::vector<std::string>{origin() + path, file.string(), load_log_.string()},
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

    // Every report of `phase` so far, in the order they came.
    std::vector<json> reports(const std::string& phase) const {
        std::vector<json> found;
        for (const auto& request : server_->requests()) {
            if (request.method == "POST" && request.target == "/report/" + phase) {
                found.push_back(json::parse(request.body, nullptr, false));
            }
        }
        return found;
    }

    // The load log's lines of one kind ("committed", "finished"), each the address.
    std::vector<std::string> loads(std::string_view kind) const {
        std::vector<std::string> found;
        const std::string prefix = std::string(kind) + " ";
        std::istringstream log(std::filesystem::exists(load_log_) ? read_file(load_log_) : "");
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with(prefix)) {
                found.push_back(line.substr(prefix.size()));
            }
        }
        return found;
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-remote-e2e-" + std::to_string(getpid()));
    const std::filesystem::path load_log_ = home_ / "loads.txt";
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

// A TCP port of the loopback address that refuses every connection: bound, so that no one else
// takes it, and never listening.
class RefusedPort {
  public:
    RefusedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* any = reinterpret_cast<sockaddr*>(&address);
        if (socket_ < 0 || ::bind(socket_, any, size) != 0 ||
            ::getsockname(socket_, any, &size) != 0) {
            throw std::runtime_error("no port to refuse on");
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusedPort() { ::close(socket_); }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int socket_;
    std::uint16_t port_ = 0;
};

// A plain click (here the keyboard's) on a same-window link that cannot load leaves the
// service's page as it was, with its bridge answering: a mailto: link, which the engine does
// not show, and an https address that refuses the connection. No other document commits.
TEST_F(RemotePages, ALinkThatCannotLoadLeavesTheServicesPageInPlace) {
    const RefusedPort refused;
    const std::string path =
        "/failing_links?to=https://127.0.0.1:" + std::to_string(refused.port()) + "/";
    const auto client = start_client(authority_.certificate_pem, path);
    ASSERT_TRUE(wait_until([&] { return reports("focus").size() == 1; }, 60s))
        << "the page did not load";
    XDisplay display;
    const auto window = display.wait_for_window(client->pid(), "Quillmere", 10s);
    ASSERT_TRUE(window);
    display.focus(window->id);
    for (const std::string link : {"mail", "unreachable"}) {
        const auto seen = reports("focus").size();
        display.press(XK_Tab);
        ASSERT_TRUE(wait_until([&] { return reports("focus").size() > seen; }, 10s))
            << "the page is gone before following " << link;
        ASSERT_EQ(reports("focus").back()["focused"], link);
        const auto finished = loads("finished").size();
        display.press(XK_Return);
        ASSERT_TRUE(wait_until([&] { return loads("finished").size() > finished; }, 30s))
            << "following " << link << " did not end";
    }
    display.press(XK_Tab);
    ASSERT_TRUE(wait_until([&] { return reports("focus").size() == 4; }, 10s))
        << "the page is gone";
    const auto seen = reports("focus");
    for (const auto& report : seen) {
        EXPECT_EQ(report["mark"], seen.front()["mark"]) << "another document reported";
        EXPECT_EQ(report["windows"], json({{"resolved", {"main"}}}));
    }
    EXPECT_EQ(seen.back()["focused"], "after");
    EXPECT_EQ(loads("committed"), std::vector<std::string>{origin() + path});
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
