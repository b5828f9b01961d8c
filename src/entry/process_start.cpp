#include "entry/process_start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "entry/failure_report.hpp"

namespace quillmere {
namespace {

constexpr int kFailureStatus = 101;

void reopen_if_closed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    // The lowest free descriptor is the closed one, so open() lands on it.
    if (open("/dev/null", O_RDWR) != fd) {
        std::abort();
    }
}

}  // namespace

void prepare_process() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        reopen_if_closed(fd);
    }
    std::signal(SIGPIPE, SIG_IGN);
    // The main thread keeps the name the system gave it: on Linux that is the process's name,
    // which ps and pgrep show and every thread it starts inherits. The failure report calls it
    // "main" itself.
}

int start_program(const std::function<void()>& body) {
    prepare_process();
    int status = 0;
    try {
        body();
    } catch (...) {
        report_current_failure("main");
        status = kFailureStatus;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace quillmere
