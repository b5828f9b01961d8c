// The client started as a child process; its standard output and error are the test's own.
// What it starts is its own too: the engine's processes, a handler it launched, whatever those
// start, even detached from it in a session of their own. They are ended and waited for with it,
// so nothing of a run still writes into a test's folder when the test removes it.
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
    // A child this process started another way (a launch through GIO), kept and ended alike:
    // with its process group when it leads one, else with the processes below it.
    explicit AppProcess(pid_t child);
    ~AppProcess();  // ends the child and what it started, as end() does
    AppProcess(const AppProcess&) = delete;
    AppProcess& operator=(const AppProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status once the child and every process it started have ended, or none when
    // they had not all ended by then (-signal when the child ended by a signal).
    std::optional<int> wait(std::chrono::milliseconds limit);
    // Whether the child itself still runs.
    bool running();
    // The child's exit status once it has ended, as wait() gives it, whatever it started still
    // runs: for what outlives it by design, as the session bus a library launches for the
    // display when there is none.
    std::optional<int> exit_status();
    // The same once the child itself has ended, waiting for that at most `limit`.
    std::optional<int> wait_for_child(std::chrono::milliseconds limit);
    // Kills the child and every process it started, and waits until all of them have gone;
    // the test fails, naming them, when some are still there after a minute.
    void end();
    // The processes of the child that still run, the child among them while it does.
    std::vector<pid_t> processes() const;

  private:
    pid_t pid_ = -1;
    bool leads_group_ = false;
    std::string mark_;  // an environment entry that every process it starts inherits
    std::optional<int> status_;
    bool gone_ = false;  // the child reaped and nothing of it left
};

}  // namespace velto::e2e
