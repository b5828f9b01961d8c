// A session bus of one test case, which the test can take away: a bus daemon of its own with
// the end-to-end bus configuration.
#pragma once

#include <sys/types.h>

#include <string>

namespace velto::e2e {

class PrivateBus {
  public:
    // Throws when the daemon does not start or tells no address.
    PrivateBus();
    ~PrivateBus();  // ends the daemon if it still runs
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    // Kills the daemon outright and waits for it: every connection to it closes.
    void kill();

  private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace velto::e2e
