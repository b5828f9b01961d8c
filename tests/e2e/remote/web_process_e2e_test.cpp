// The main window's web process ended from outside, as a page that crashes the engine or the
// system under memory pressure ends it: the client loads the service's page again, and when
// the process ends again within a minute shows a page of its own whose link brings it back.
// When that page's process ends too, the window stays blank until the user's Reload.
#include <X11/keysym.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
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

// The parent of a running process, from /proc/<pid>/stat, whose name field may hold any byte. Read
// as a whole file: a process that ends while it is read fails the read (ESRCH), which a stream
// iterator would throw out of the killer's thread.
std::optional<pid_t> parent_of(pid_t pid) {
    const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // A process that has ended but is not reaped yet (its parent may take a while on a busy
    // machine) runs no more.
    const bool ended = state == 'Z' || state == 'X';
    return rest && !ended ? std::optional<pid_t>(parent) : std::nullopt;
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

// Kills every web process of `app` soon after it shows, as a system where each one dies at
// start would (every 1 s there), and counts them. Not at once: the engine's launcher ends the
// client when a new web process goes before it has sent the client its id, which no client
// can prevent; on a busy machine that can take a good part of a second.
class WebProcessKiller {
  public:
    static constexpr auto kLifetime = 2s;

    explicit WebProcessKiller(pid_t app)
        : thread_([this, app](std::stop_token stop) {
              std::map<pid_t, std::chrono::steady_clock::time_point> seen;
              while (!stop.stop_requested()) {
                  const auto now = std::chrono::steady_clock::now();
                  for (const pid_t pid : web_processes_of(app)) {
                      if (now - seen.try_emplace(pid, now).first->second >= kLifetime) {
                          ::kill(pid, SIGKILL);
                          const std::scoped_lock lock(mutex_);
                          killed_.insert(pid);
                      }
                  }
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    std::size_t killed() const {
        const std::scoped_lock lock(mutex_);
        return killed_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::set<pid_t> killed_;
    std::jthread thread_;  // last: it goes first
};

// A TCP port of the loopback address that takes connections and never answers: listening, and
// never accepting, so a page there never loads.
class SilentPort {
  public:
    SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* any = reinterpret_cast<sockaddr*>(&address);
        if (socket_ < 0 || ::bind(socket_, any, size) != 0 || ::listen(socket_, 16) != 0 ||
            ::getsockname(socket_, any, &size) != 0) {
            throw std::runtime_error("no port to stay silent on");
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(socket_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    int socket_;
    std::uint16_t port_ = 0;
};

class WebProcessEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(home_);
        server_ = std::make_unique<TestHttpServer>(answer, authority_,
                                                   test::ListenAddress{"127.0.0.1", 3000});
        std::ofstream(home_ / "certificate.pem") << authority_.certificate_pem;
    }

    // Starts the client on `address` (the server's page unless given). Its standard error goes
    // to a file the test reads: the child takes the descriptor it finds at the fork.
    void start_client(std::string address = {}) {
        if (address.empty()) {
            address = server_->origin_for_host(kSiteHost) + "/";
        }
        std::cerr.flush();
        const int saved = ::dup(STDERR_FILENO);
        const int file = ::open(stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, STDERR_FILENO);
        client_ = std::make_unique<AppProcess>(
            REMOTE_E2E_APP,
            std::vector<std::string>{address, (home_ / "certificate.pem").string(),
                                     load_log_.string()},
            std::map<std::string, std::string>{{"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(file);
    }
    void TearDown() override {
        client_.reset();
        if (HasFailure() && std::filesystem::exists(stderr_)) {
            std::cerr << "the client's standard error:\n" << read_file(stderr_);
        }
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

    // Kills the main window's web process as a crash would.
    void kill_web_process() {
        const auto processes = web_processes_of(client_->pid());
        ASSERT_FALSE(processes.empty()) << "no web process runs";
        for (const pid_t pid : processes) {
            ::kill(pid, SIGKILL);
        }
    }

    // The address of the document that committed last.
    std::string last_load() const {
        constexpr std::string_view kCommitted = "committed ";
        std::string last;
        std::istringstream log(read_file(load_log_));
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with(kCommitted)) {
                last = line.substr(kCommitted.size());
            }
        }
        return last;
    }

    // How often the client said that the main window stays empty.
    std::size_t times_left_blank() const {
        const auto said = read_file(stderr_);
        std::size_t times = 0;
        for (auto at = said.find(kLeftBlank); at != std::string::npos;
             at = said.find(kLeftBlank, at + 1)) {
            ++times;
        }
        return times;
    }
    bool wait_until_left_blank(std::size_t times) const {
        return wait_until([&] { return times_left_blank() >= times || !client_->running(); },
                          60s) &&
               times_left_blank() >= times;
    }

    // Reload from the main window's context menu, asked for from the keyboard.
    void reload_from_context_menu() {
        XDisplay display;
        const auto window = display.wait_for_window(client_->pid(), "Quillmere", 10s);
        ASSERT_TRUE(window);
        display.focus(window->id);
        const auto shown = display.popups().size();
        display.press(XK_Menu);
        // Return reaches the menu only once it shows, which takes a while on a busy machine.
        ASSERT_TRUE(wait_until([&] { return display.popups().size() > shown; }, 60s))
            << "no context menu showed";
        display.press(XK_Return);
    }

    static constexpr std::string_view kLeftBlank = "web view `main` stays empty";
    const json answered = json({{"windows", {{"resolved", {"main"}}}}});
    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-web-process-e2e-" + std::to_string(getpid()));
    const std::filesystem::path load_log_ = home_ / "loads.txt";
    const std::filesystem::path stderr_ = home_ / "stderr.txt";
    const TestAuthority authority_ = TestAuthority::make();
    const PortLock port_lock_;
    std::unique_ptr<TestHttpServer> server_;
    std::unique_ptr<AppProcess> client_;
};

TEST_F(WebProcessEnd, OneEndLoadsThePageAgainWithItsBridge) {
    start_client();
    ASSERT_TRUE(wait_for_reports(1)) << "the page did not load";
    kill_web_process();
    ASSERT_TRUE(wait_for_reports(2)) << "the page did not load again";
    EXPECT_EQ(reports().back(), answered);
    EXPECT_TRUE(client_->running());
}

TEST_F(WebProcessEnd, ASecondEndWithinAMinuteShowsTheOwnPageWhoseLinkBringsThePageBack) {
    start_client();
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

// The own page's process ends too, a minute or less after it showed: the window stays blank
// with no web process, and Reload in its context menu brings the service's page back (not the
// own page's about:blank).
TEST_F(WebProcessEnd, TheOwnPagesEndLeavesTheWindowBlankUntilReloadBringsThePageBack) {
    start_client();
    ASSERT_TRUE(wait_for_reports(1)) << "the page did not load";
    kill_web_process();
    ASSERT_TRUE(wait_for_reports(2)) << "the page did not load again";
    kill_web_process();
    ASSERT_TRUE(wait_until([&] { return last_load() == "about:blank"; }, 30s))
        << "the own page did not show; last load: " << last_load();
    kill_web_process();
    ASSERT_TRUE(wait_until_left_blank(1)) << "the client did not say why the window is empty";
    EXPECT_TRUE(web_processes_of(client_->pid()).empty()) << "a web process started by itself";

    reload_from_context_menu();
    ASSERT_TRUE(wait_for_reports(3)) << "Reload did not bring the page back";
    EXPECT_EQ(reports().back(), answered);
}

// Every web process dies soon after it starts, before its page could load (the service does not
// answer): the client starts three (the page, its reload, the own page) and then none until the
// user asks; each Reload starts one more, and the client, left blank again, says so again.
TEST_F(WebProcessEnd, WhenEveryWebProcessDiesAtOnceOnlyTheUsersReloadStartsAnother) {
    const SilentPort silent;
    start_client("https://" + std::string(kSiteHost) + ":" + std::to_string(silent.port()) + "/");
    const WebProcessKiller killer(client_->pid());
    ASSERT_TRUE(wait_until_left_blank(1)) << killer.killed() << " web processes started";
    EXPECT_EQ(killer.killed(), 3u);

    reload_from_context_menu();
    ASSERT_TRUE(wait_until_left_blank(2)) << "Reload was not answered";
    EXPECT_EQ(killer.killed(), 4u);
    EXPECT_TRUE(client_->running());
}

}  // namespace
}  // namespace velto::e2e
