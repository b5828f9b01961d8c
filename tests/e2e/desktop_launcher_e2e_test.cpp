// The desktop launcher with the real xdg-open resolving a recording handler: what the handler
// receives and inherits, and that no started process is left unreaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gtk/desktop_launcher.hpp"
#include "recording_handler.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"

namespace velto::platform::gtk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Children of this process in any state: a started launcher must not stay among them.
std::vector<pid_t> children_of_this_process() {
    // Scans every numeric /proc entry and keeps those whose parent field is this process; a zombie
    // still names its parent, so an unreaped child is counted too.
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only process directories have all-digit names; entries such as "self" are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string stat = e2e::read_file(entry.path() / "stat");
        // The command name sits in parentheses and may itself contain spaces or ')', so the last
        // ')' is where it ends.
        const auto after_name = stat.rfind(')');
        if (after_name == std::string::npos) {
            continue;
        }
        // Skipping ") " starts the stream at the state field, which is followed by the parent pid.
        std::istringstream fields(stat.substr(after_name + 2));
        std::string state;
        pid_t parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) {
            children.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return children;
}

class DesktopLauncherTest : public ::testing::Test {
  protected:
    // The folder name carries the pid so parallel runs do not share a home. `home_` is declared
    // first, so it is built before `handler_` uses it.
    DesktopLauncherTest()
        : home_(fs::temp_directory_path() / ("quillmere-launcher-" + std::to_string(getpid()))),
          handler_(home_) {
        handler_.apply_to_this_process();
    }
    ~DesktopLauncherTest() override { e2e::remove_test_folder(home_); }

    fs::path home_;
    e2e::RecordingHandler handler_;
    DesktopLauncher launcher_;
};

TEST_F(DesktopLauncherTest, HandlerReceivesExactlyTheUrlDetachedWithNothingOfOurs) {
    // What the program must not pass on: a blocked signal, the ignored SIGPIPE, a descriptor.
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // Blocks SIGUSR1 in this thread; the handler's SigBlk line must still read all zeros.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, nullptr), 0);
    // The handler's SigIgn line must also be all zeros, so the launcher has to reset this
    // disposition.
    signal(SIGPIPE, SIG_IGN);
    const auto marker = home_ / "descriptor-marker";
    // Without O_CLOEXEC this descriptor survives exec unless the launcher closes it; its file name
    // must not appear among the handler's descriptors.
    const int inherited = open(marker.c_str(), O_CREAT | O_RDWR, 0600);  // not close-on-exec
    ASSERT_GE(inherited, 0);

    // Spaces, quotes, $(), backticks, ';' and '#' would be split or run by a shell; the URL must
    // arrive as one unchanged argument.
    const std::string url = "https://example.test/a b?q=\"x\"&y='$(id)'`id`;#frag";
    const auto opened = launcher_.open(url, std::nullopt);
    // Restored right after the call, so only the launch sees the altered signal and descriptor
    // state.
    close(inherited);
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    ASSERT_TRUE(opened) << opened.error();

    const auto runs = handler_.wait_for_runs(1, 60s);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, std::vector<std::string>{url});
    const std::string& state = runs[0].inherited;
    EXPECT_NE(state.find("SigBlk:\t0000000000000000"), std::string::npos) << state;
    EXPECT_NE(state.find("SigIgn:\t0000000000000000"), std::string::npos) << state;
    // The handler reports its session as "sid N"; our session id must be absent, so it runs
    // detached in a session of its own.
    EXPECT_EQ(state.find("sid " + std::to_string(getsid(0)) + "\n"), std::string::npos) << state;
    for (const char* stream : {"fd0 /dev/null", "fd1 /dev/null", "fd2 /dev/null"}) {
        EXPECT_NE(state.find(stream), std::string::npos) << state;
    }
    EXPECT_EQ(state.find(marker.filename().string()), std::string::npos) << state;
}

TEST_F(DesktopLauncherTest, AHundredOpensLeaveNoChildBehind) {
    std::set<std::string> urls;
    for (int i = 0; i < 100; ++i) {
        // Odd i gives e.g. "mailto:person3", even i gives "tel:5554"; all 100 URLs differ.
        const std::string url = (i % 2 ? "mailto:person" : "tel:555") + std::to_string(i);
        ASSERT_TRUE(launcher_.open(url, std::nullopt)) << i;
        urls.insert(url);
    }
    // Checked before waiting on the handler: each open must already have reaped whatever it
    // started.
    EXPECT_TRUE(children_of_this_process().empty());
    std::multiset<std::string> received;
    for (const auto& run : handler_.wait_for_runs(100, 120s)) {
        received.insert(run.arguments.begin(), run.arguments.end());
    }
    // A multiset comparison catches both a URL missing and one delivered twice.
    EXPECT_EQ(received, std::multiset<std::string>(urls.begin(), urls.end()));
}

TEST_F(DesktopLauncherTest, NamedApplicationsComeFromTheFixedTable) {
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(launch_arguments("https://x.test", std::nullopt),
              (Arguments{"/usr/bin/xdg-open", "https://x.test"}));
    // Names match case-sensitively: "Firefox" is in the table, "firefox" is not.
    EXPECT_EQ(launch_arguments("https://x.test", "Firefox"),
              (Arguments{"/usr/bin/firefox", "https://x.test"}));
    // gio needs its "open" subcommand ahead of the target.
    EXPECT_EQ(launch_arguments("https://x.test", "gio"),
              (Arguments{"/usr/bin/gio", "open", "https://x.test"}));
    EXPECT_EQ(launch_arguments("https://x.test", "firefox"), std::nullopt);
    EXPECT_EQ(launch_arguments("https://x.test", "Safari"), std::nullopt);
}

TEST_F(DesktopLauncherTest, ANameWithoutAnInstalledProgramFailsWithTheSystemText) {
    for (const char* application : {"Safari", "Netscape", "Chromium"}) {
        // Where Chromium is installed the launch would succeed, so that case is skipped.
        if (fs::exists("/usr/bin/chromium") && application == std::string("Chromium")) {
            continue;
        }
        // The error is the system's text for a missing file, passed on unchanged.
        EXPECT_EQ(launcher_.open("https://x.test", application),
                  std::unexpected(std::string("No such file or directory")))
            << application;
    }
    // A target the program would read as one of its options is not passed on.
    EXPECT_FALSE(launcher_.open("--help", std::nullopt));
    // Failed launches must leave no child behind either.
    EXPECT_TRUE(children_of_this_process().empty());
}

}  // namespace
}  // namespace velto::platform::gtk
