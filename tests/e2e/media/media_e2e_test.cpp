// Camera and microphone in meeting windows, decided by the page's origin without asking: the
// client on the service's production address, every host reached through a proxy that ends at
// this test's https server, capturing from the engine's stand-in devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "quillmere/build_settings.hpp"
#include "test_authority.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_forward_proxy.hpp"
#include "test_http_server.hpp"
#include "wait_until.hpp"

namespace velto::e2e {
namespace {

using json = nlohmann::json;
using test::TestReply;
using test::TestRequest;
using namespace std::chrono_literals;

// The host of the production address, which the build checks to be "https://<host>/".
std::string production_host() {
    std::string host(quillmere::build::kProductionUrl.substr(std::string_view("https://").size()));
    host.pop_back();
    return host;
}

// The other origin that the main page opens a meeting window on (pages/main.html).
constexpr const char* kElsewhere = "elsewhere.example";

// The main page at "/", every meeting room the meeting page; a report is a POST to
// /report/<host>.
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
                     .body = read_file(std::filesystem::path(MEDIA_PAGES_DIR) / page)};
}

class MeetingMedia : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(home_); }
    void TearDown() override { remove_test_folder(home_); }

    std::unique_ptr<AppProcess> start_client() {
        const auto certificate = home_ / "certificate.pem";
        std::ofstream(certificate) << authority_.certificate_pem;
        return std::make_unique<AppProcess>(
            MEDIA_E2E_APP,
            std::vector<std::string>{proxy_.url(), certificate.string(), production_host(),
                                     kElsewhere},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }

    // The body of the report posted under `name`, or null when none came in time.
    json report(const std::string& name) const {
        json report = nullptr;
        wait_until(
            [&] {
                for (const auto& request : server_.requests()) {
                    if (request.method == "POST" && request.target == "/report/" + name) {
                        report = json::parse(request.body, nullptr, false);
                        return true;
                    }
                }
                return false;
            },
            60s);
        return report;
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-media-e2e-" + std::to_string(getpid()));
    const test::TestAuthority authority_ = test::TestAuthority::make();
    test::TestHttpServer server_{answer, authority_};
    test::TestForwardProxy proxy_{server_.port()};
};

TEST_F(MeetingMedia, TheServicesMeetingWindowCapturesAndAnotherOriginIsRefused) {
    const auto client = start_client();
    EXPECT_EQ(report("main"), json({{"service", "opened"}, {"elsewhere", "opened"}}));

    EXPECT_EQ(report(production_host()),
              json({{"origin", "https://" + production_host()}, {"tracks", {"audio", "video"}}}));
    EXPECT_EQ(report(kElsewhere), json({{"origin", std::string("https://") + kElsewhere},
                                        {"refused", "NotAllowedError"}}));
}

}  // namespace
}  // namespace velto::e2e
