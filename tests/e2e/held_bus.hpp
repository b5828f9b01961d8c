// A session bus that answers slowly: a socket in front of the real bus. Connections made after
// hold() get no byte through, in either direction, until the test releases them; those made
// before flow as usual (the toolkit makes some that it waits for itself).
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::e2e {

class HeldBus {
  public:
    // `real_address` is a "unix:path=" bus address; the socket is made at `socket`.
    HeldBus(const std::string& real_address, std::filesystem::path socket);
    ~HeldBus();
    HeldBus(const HeldBus&) = delete;
    HeldBus& operator=(const HeldBus&) = delete;

    std::string address() const { return "unix:path=" + socket_.string(); }
    void hold() { holding_ = true; }
    // From now on the held connections flow, their held bytes first.
    void release() { released_ = true; }

  private:
    void accept_clients();
    void pump(int client, int bus, bool held);

    std::filesystem::path bus_path_;
    std::filesystem::path socket_;
    int listener_ = -1;
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};

}  // namespace velto::e2e
