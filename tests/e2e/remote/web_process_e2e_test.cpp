// The main window's web process ended from outside, as a page that crashes the engine or the
// system under memory pressure ends it: the client loads the service's page again, and when
// the process ends again within a minute shows a page of its own whose link brings it back.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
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

constexpr const char* kSiteHost = "localhost";  // the development site of a build for it

TestReply answer(const TestRequest& request) {
    if (request.method == "POST" && request.target == "/report/load") {
        return TestReply{.status = 204};
    }
    if (request.target != "/") {
        return TestReply{.status = 404};
    }
    return TestReply{.headers = {{"Content-Type", "text/html"}},
                     .body = read_file(std::filesystem::path(REMOTE_PAGES_DIR) / "reload.html")};
}

// The parent of a process, from /proc/<pid>/stat, whose name field may hold any byte.
std::optional<pid_t> parent_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return rest ? std::optional<pid_t>(parent) : std::nullopt;
}

// The engine's web processes among the descendants of `app` (the sandbox may put one between).
std::vector<pid_t> web_processes_of(pid_t app) {
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (!std::ranges::all_of(name, ::isdigit)) {
            continue;
        }
        if (const auto parent = parent_of(std::stoi(name))) {
            parents[std::stoi(name)] = *parent;
        }
    }
    std::vector<pid_t> found;
    for (const auto& [pid, parent] : parents) {
        bool below_app = false;
        for (pid_t up = parent; up > 1 && !below_app; up = parents.contains(up) ? parents[up] : 0) {
            below_app = up == app;
        }
        const auto comm = read_file("/proc/" + std::to_string(pid) + "/comm");
        if (below_app && comm.starts_with("WebKitWebProces")) {
            found.push_back(pid);
        }
    }
    return found;
}

class WebProcessEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(home_);
        server_ = std::make_unique<TestHttpServer>(answer, authority_,
                                                   test::ListenAddress{"127.0.0.1", 3000});
        const auto certificate = home_ / "certificate.pem";
        std::ofstream(certificate) << authority_.certificate_pem;
        client_ = std::make_unique<AppProcess>(
            REMOTE_E2E_APP,
            std::vector<std::string>{server_->origin_for_host(kSiteHost) + "/",
                                     certificate.string(), load_log_.string()},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }
    void TearDown() override {
        client_.reset();
        remove_test_folder(home_);
    }

    // The page's reports so far, each the answer its bridge gave.
    std::vector<json> reports() const {
        std::vector<json> found;
        for (const auto& request : server_->requests()) {
            if (request.method == "POST" && request.target == "/report/load") {
                found.push_back(json::parse(request.body, nullptr, false));
            }
        }
        return found;
    }
    bool wait_for_reports(std::size_t count) const {
        return wait_until([&] { return reports().size() >= count; }, 60s);
    }

    // Kills the main window's web process as a crash would, and waits until it has gone.
    void kill_web_process() {
        const auto processes = web_processes_of(client_->pid());
        ASSERT_FALSE(processes.empty()) << "no web process runs";
        for (const pid_t pid : processes) {
            ::kill(pid, SIGKILL);
        }
    }

    // The address of the document that committed last.
    std::string last_load() const {
        std::string last;
        std::istringstream log(read_file(load_log_));
        for (std::string line; std::getline(log, line);) {
            last = line;
        }
        return last;
    }

    const json answered = json({{"windows", {{"resolved", {"main"}}}}});
    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-web-process-e2e-" + std::to_string(getpid()));
    const std::filesystem::path load_log_ = home_ / "loads.txt";
    const TestAuthority authority_ = TestAuthority::make();
    const PortLock port_lock_;
    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<AppProcess> client_;
};

TEST_F(WebProcessEnd, OneEndLoadsThePageAgainWithItsBridge) {
    ASSERT_TRUE(wait_for_reports(1)) << "the page did not load";
    kill_web_process();
    ASSERT_TRUE(wait_for_reports(2)) << "the page did not load again";
    EXPECT_EQ(reports().back(), answered);
    EXPECT_TRUE(client_->running());
}

TEST_F(WebProcessEnd, ASecondEndWithinAMinuteShowsTheOwnPageWhoseLinkBringsThePageBack) {
    ASSERT_TRUE(wait_for_reports(1)) << "the page did not load";
    kill_web_process();
    ASSERT_TRUE(wait_for_reports(2)) << "the page did not load again";
    kill_web_process();
    ASSERT_TRUE(wait_until([&] { return last_load() == "about:blank"; }, 60s))
        << "the own page did not show; last load: " << last_load();
    EXPECT_EQ(reports().size(), 2u) << "the page was loaded a third time by itself";

    // The user follows the own page's link from the keyboard.
    XDisplay display;
    const auto window = display.wait_for_window(client_->pid(), "Quillmere", 60s);
    ASSERT_TRUE(window);
    display.focus(window->id);
    display.press(XK_Tab);
    display.press(XK_Return);
    ASSERT_TRUE(wait_for_reports(3)) << "the link did not bring the page back";
    EXPECT_EQ(reports().back(), answered);
}

}  // namespace
}  // namespace velto::e2e
