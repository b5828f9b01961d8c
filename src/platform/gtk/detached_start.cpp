#include "platform/gtk/detached_start.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace velto::platform::gtk {
namespace {

// Between fork and exec only async-signal-safe calls: other threads may have held any lock.

[[noreturn]] void report_and_exit(int report, int error) {
    [[maybe_unused]] const auto written = write(report, &error, sizeof error);
    _exit(127);
}

void reset_signals() {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        // The program ignores SIGPIPE; an ignored signal would stay ignored across exec.
        sigaction(signal_number, &fallback, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool streams_to_null_device() {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0) {
        return false;
    }
    for (int stream = 0; stream <= 2; ++stream) {
        if (dup2(null, stream) < 0) {
            return false;
        }
    }
    if (null > 2) {
        close(null);
    }
    return true;
}

[[noreturn]] void exec_program(char* const* argv, char* const* envp, int report) {
    if (setsid() < 0 || !streams_to_null_device()) {
        report_and_exit(report, errno);
    }
    reset_signals();
    // Descriptors of the program (display, web processes) stay behind; the report pipe is
    // close-on-exec already.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(argv[0], argv, envp);
    report_and_exit(report, errno);
}

[[noreturn]] void run_intermediate(char* const* argv, char* const* envp, int report) {
    const pid_t program = _Fork();
    if (program < 0) {
        report_and_exit(report, errno);
    }
    if (program == 0) {
        exec_program(argv, envp, report);
    }
    _exit(0);
}

// The errno sent through the report pipe, or 0 once every writer has closed it unread: the
// program's exec succeeded.
int read_report(int report) {
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::expected<void, int> start_detached(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return std::unexpected(EINVAL);
    }
    // The program would get the text only up to the NUL: not the argument it was given.
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            return std::unexpected(EINVAL);
        }
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    char* const* envp = environ;

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return std::unexpected(errno);
    }
    const pid_t intermediate = _Fork();
    if (intermediate < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return std::unexpected(error);
    }
    if (intermediate == 0) {
        close(report[0]);
        run_intermediate(argv.data(), envp, report[1]);
    }
    close(report[1]);
    const int error = read_report(report[0]);
    close(report[0]);
    reap(intermediate);
    if (error != 0) {
        return std::unexpected(error);
    }
    return {};
}

}  // namespace velto::platform::gtk
