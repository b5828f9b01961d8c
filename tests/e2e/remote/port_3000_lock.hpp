// The development site's grant is for port 3000: test runs beside each other (other checkouts,
// other ctest runs) each wait for the machine-wide lock instead of failing to listen.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace velto::e2e {

class Port3000Lock {
  public:
    Port3000Lock()
        : descriptor_(
              ::open("/tmp/quillmere-e2e-port-3000.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (descriptor_ < 0 || ::flock(descriptor_, LOCK_EX) != 0) {
            throw std::runtime_error("cannot take the lock of port 3000");
        }
    }
    ~Port3000Lock() { ::close(descriptor_); }
    Port3000Lock(const Port3000Lock&) = delete;
    Port3000Lock& operator=(const Port3000Lock&) = delete;

  private:
    int descriptor_;
};

}  // namespace velto::e2e
