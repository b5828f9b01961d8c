/*
 * Starts a dbus-daemon child that writes the bus address as its first line to a pipe on descriptor
 * 3, and kills and reaps that child on kill() or destruction.
 */
#include "private_bus.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace velto::e2e {

namespace {

constexpr int kAddressFd = 3;
constexpr int kStartLimitMs = 30000;

// The daemon's first line: its address.
std::string read_address(int from) {
    std::string text;
    pollfd readable{from, POLLIN, 0};
    std::array<char, 256> buffer{};
    // Reading stops at a newline, at end of stream, or after 30 s with nothing readable. A line
    // without its newline then yields an empty address.
    while (!text.ends_with('\n') && poll(&readable, 1, kStartLimitMs) > 0) {
        const auto count = read(from, buffer.data(), buffer.size());
        if (count <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    if (!text.ends_with('\n')) {
        return {};
    }
    text.pop_back();
    return text;
}

}  // namespace

PrivateBus::PrivateBus() {
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for the bus daemon");
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The kernel sends the daemon SIGKILL when the test process dies, so the daemon does not
        // outlive it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(ends[1], kAddressFd);  // the copy is not close-on-exec
        execlp("dbus-daemon", "dbus-daemon", "--config-file=" E2E_BUS_CONFIG, "--nofork",
               "--print-address=3", nullptr);
        _exit(127);
    }
    // The parent closes its write end so that read_address sees end of stream once the daemon
    // closes its copy or exits.
    close(ends[1]);
    address_ = pid_ > 0 ? read_address(ends[0]) : std::string();
    close(ends[0]);
    if (address_.empty()) {
        kill();
        throw std::runtime_error("the bus daemon did not start");
    }
}

PrivateBus::~PrivateBus() {
    kill();
}

void PrivateBus::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

}  // namespace velto::e2e
