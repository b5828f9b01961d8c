// Port 3000, where the grants of the service's development site point, for one test run at a
// time on this machine: test runs beside this one (other checkouts, other ctest runs) wait
// for the machine-wide lock instead of failing to listen.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace velto::e2e {

class PortLock {
  public:
    PortLock()
        : descriptor_(
              ::open("/tmp/quillmere-e2e-port-3000.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) {
            throw std::runtime_error("cannot take the lock of port 3000");
        }
    }
    ~PortLock() { ::close(descriptor_); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

  private:
    int descriptor_;
};

}  // namespace velto::e2e
