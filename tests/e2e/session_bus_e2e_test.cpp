// A session bus that goes or never answers is the desktop's fault: the client keeps its window,
// and its first window does not wait for the bus past the registration's bound.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "app_process.hpp"
#include "platform/gtk/desktop_instance.hpp"
#include "private_bus.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_page_server.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Calls the bridge again and again, and reports each answer with its number.
constexpr const char* kCallingPage = R"(<!doctype html><title>bus</title><script>
let count = 0;
async function call() {
  let answer;
  try {
    answer = 'resolved ' + JSON.stringify(
        await window.__VELTO_INTERNALS__.invoke('plugin:notification|is_permission_granted'));
  } catch (error) {
    answer = 'rejected ' + error;
  }
  try {
    await fetch('/report?' + encodeURIComponent(++count + ' ' + answer));
  } catch (error) {
    // The engine's network process ends with the bus; the next load starts another.
  }
  setTimeout(call, 100);
}
call();
</script>)";

std::string answer_of(const std::string& report) {
    return report.substr(report.find(' ') + 1);
}

// A socket that takes connections and never reads or answers: the kernel queues them.
class SilentBus {
  public:
    explicit SilentBus(const std::filesystem::path& path) : path_(path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(socket_, 16) != 0) {
            throw std::runtime_error("cannot listen on " + path.string());
        }
    }
    ~SilentBus() {
        ::close(socket_);
        std::filesystem::remove(path_);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    std::string address() const { return "unix:path=" + path_.string(); }

  private:
    std::filesystem::path path_;
    int socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
};

class SessionBusE2e : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(home_); }
    void TearDown() override { remove_test_folder(home_); }

    // The client on `page` and the bus at `bus` (none: told of no bus), its standard error in
    // the test's folder.
    std::unique_ptr<AppProcess> start(const std::string& page,
                                      const std::optional<std::string>& bus) const {
        std::vector<std::string> arguments{"-c", "exec \"$@\" 2>\"$0\"", log().string(),
                                           "/usr/bin/env"};
        std::map<std::string, std::string> environment{
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()}};
        if (bus) {
            environment["DBUS_SESSION_BUS_ADDRESS"] = *bus;
        } else {
            arguments.insert(arguments.end(), {"-u", "DBUS_SESSION_BUS_ADDRESS"});
        }
        arguments.insert(arguments.end(), {QUILLMERE_E2E_APP, page});
        return std::make_unique<AppProcess>("/bin/sh", arguments, environment);
    }
    std::filesystem::path log() const { return home_ / "stderr.log"; }

    // How long a start takes to show its window; none when it shows none.
    std::optional<Clock::duration> time_to_window(const std::optional<std::string>& bus) {
        const auto begun = Clock::now();
        const auto app = start("file://" + page().string(), bus);
        const auto window = display_.wait_for_window(app->pid(), "Quillmere", 60s);
        if (!window) {
            return std::nullopt;
        }
        const auto taken = Clock::now() - begun;
        display_.request_close(window->id);
        // Without a bus the libraries launch one for the display, which outlives the client
        // until the fixture ends it.
        EXPECT_EQ(app->wait_for_child(60s), 0);
        return taken;
    }
    std::filesystem::path page() const {
        std::ofstream(home_ / "page.html") << "<!doctype html><title>e2e</title><p>hello</p>";
        return home_ / "page.html";
    }

    const std::filesystem::path home_ =
        std::filesystem::temp_directory_path() / ("quillmere-bus-e2e-" + std::to_string(getpid()));
    XDisplay display_;
};

TEST_F(SessionBusE2e, TheClientOutlivesItsBusAndItsWindowStillAnswers) {
    PrivateBus bus;
    test::TestPageServer server(kCallingPage);
    const auto app = start(server.url(), bus.address());
    const auto window = display_.wait_for_window(app->pid(), "Quillmere", 60s);
    ASSERT_TRUE(window) << "no main window appeared";
    const auto before = server.next_report(60s);
    ASSERT_TRUE(before) << "the page made no call";

    bus.kill();
    EXPECT_FALSE(app->wait(2s)) << "the client ended with its bus: " << read_file(log());
    ASSERT_TRUE(app->running());
    // What the page reported until now, then a call made after the bus had gone.
    while (server.next_report(0ms)) {
    }
    const auto after = server.next_report(20s);
    ASSERT_TRUE(after) << "the window answers no more calls: " << read_file(log());
    EXPECT_EQ(answer_of(*after), answer_of(*before));
    const auto said = read_file(log());
    EXPECT_NE(said.find("the session bus has gone"), std::string::npos) << said;

    display_.request_close(window->id);
    EXPECT_EQ(app->wait(60s), 0);
}

TEST_F(SessionBusE2e, ABusThatNeverAnswersHoldsTheFirstWindowBackNoLongerThanTheBound) {
    // What a start takes here without any bus, for the machine's load.
    const auto alone = time_to_window(std::nullopt);
    ASSERT_TRUE(alone) << "no main window appeared without a bus";
    SilentBus silent(home_ / "silent-bus");
    const auto held = time_to_window(silent.address());
    ASSERT_TRUE(held) << "no main window appeared on a bus that never answers";
    EXPECT_LT(*held, *alone + platform::gtk::DesktopInstance::kRegistrationBound + 1s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(*held).count() << " ms against "
        << std::chrono::duration_cast<std::chrono::milliseconds>(*alone).count() << " ms";
}

}  // namespace
}  // namespace velto::e2e
