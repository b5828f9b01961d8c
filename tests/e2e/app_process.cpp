#include "app_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

#include "process_table.hpp"

extern char** environ;

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kPoll = 20ms;
// Killed processes go within milliseconds; one that writes to a slow disk of a busy machine
// may take seconds.
constexpr auto kEndLimit = 60s;

// An environment entry no other child of a running test carries: a detached process of the
// child is still found by it once nothing links it to the child any more.
constexpr const char* kMarkName = "QUILLMERE_E2E_PROCESS";

std::string new_mark_value() {
    static std::atomic<unsigned> started = 0;
    return std::to_string(::getpid()) + "." + std::to_string(++started);
}

// This process's environment with `extra` over it, built before fork: between fork and exec
// only async-signal-safe calls, as other threads may have held any lock.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (!extra.contains(text.substr(0, text.find('=')))) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

AppProcess::AppProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment)
    : leads_group_(true) {
    std::vector<std::string> argv_storage{program};
    argv_storage.insert(argv_storage.end(), arguments.begin(), arguments.end());
    auto extra = environment;
    extra[kMarkName] = new_mark_value();
    mark_ = std::string(kMarkName) + "=" + extra[kMarkName];
    auto envp_storage = environment_with(extra);
    const auto argv = pointers_to(argv_storage);
    const auto envp = pointers_to(envp_storage);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        // A group of its own: one signal reaches all of it, and it stays findable.
        setpgid(0, 0);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    setpgid(pid_, pid_);  // whichever of the two runs first
}

AppProcess::AppProcess(pid_t child) : pid_(child), leads_group_(::getpgid(child) == child) {}

AppProcess::~AppProcess() {
    end();
}

bool AppProcess::running() {
    if (status_) {
        return false;
    }
    int status = 0;
    const auto done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return false;
    }
    return done == 0;
}

std::optional<int> AppProcess::exit_status() {
    running();
    return status_;
}

std::optional<int> AppProcess::wait_for_child(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPoll);
    }
    return status_;
}

std::vector<pid_t> AppProcess::processes() const {
    // Once all have gone, the child's number and group may be another process's.
    if (gone_) {
        return {};
    }
    const auto all = running_processes();
    std::map<pid_t, pid_t> parents;
    for (const auto& entry : all) {
        parents[entry.pid] = entry.parent;
    }
    const auto below_child = [&](pid_t pid) {
        if (status_) {
            return false;  // reaped: nothing is below it any more, and its number is free
        }
        for (std::set<pid_t> seen; pid > 1 && seen.insert(pid).second;) {
            if (pid == pid_) {
                return true;
            }
            const auto parent = parents.find(pid);
            pid = parent == parents.end() ? 0 : parent->second;
        }
        return false;
    };
    std::vector<pid_t> found;
    for (const auto& entry : all) {
        if ((leads_group_ && entry.group == pid_) || below_child(entry.pid) ||
            (!mark_.empty() && environment_holds(entry.pid, mark_))) {
            found.push_back(entry.pid);
        }
    }
    return found;
}

std::optional<int> AppProcess::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (!running() && processes().empty()) {
            gone_ = true;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void AppProcess::end() {
    const auto deadline = std::chrono::steady_clock::now() + kEndLimit;
    // The group's number is the child's: while the child is not reaped, no other group can
    // have it.
    siginfo_t unreaped{};
    if (waitid(P_PID, pid_, &unreaped, WEXITED | WNOHANG | WNOWAIT) == 0) {
        kill(leads_group_ ? -pid_ : pid_, SIGKILL);
    }
    while (true) {
        const bool child_runs = running();
        const auto left = processes();
        if (!child_runs && left.empty()) {
            gone_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::string names;
            for (const auto& entry : running_processes()) {
                if (std::ranges::find(left, entry.pid) != left.end()) {
                    names += " " + std::to_string(entry.pid) + " (" + entry.name + ")";
                }
            }
            ADD_FAILURE() << "processes of " << pid_ << " still run:" << names;
            return;
        }
        for (const pid_t pid : left) {
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace velto::e2e
