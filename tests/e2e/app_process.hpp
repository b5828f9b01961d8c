// The client started as a child process; its standard output and error are the test's own.
#pragma once

#include <sys/types.h>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velto::e2e {

class AppProcess {
  public:
    // Extra environment entries are set on top of the test's own.
    AppProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment = {});
    // A child this process started another way (a launch through GIO), kept and ended alike.
    explicit AppProcess(pid_t child) : pid_(child) {}
    ~AppProcess();  // kills the child if it still runs
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, or none when the child had not ended by then (or ended by a signal:
    // -signal).
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

}  // namespace velto::e2e
