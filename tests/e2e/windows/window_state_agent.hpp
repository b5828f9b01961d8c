// Stands in for a window manager's handling of maximize under Xvfb, which has none: takes the
// clients' _NET_WM_STATE requests to the root window, applies them to the window's
// _NET_WM_STATE property (which the toolkit reads back as the window's state) and records
// the maximize and restore requests seen.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velto::e2e {

class WindowStateAgent {
  public:
    WindowStateAgent();  // on $DISPLAY; throws when there is none
    ~WindowStateAgent();
    WindowStateAgent(const WindowStateAgent&) = delete;
    WindowStateAgent& operator=(const WindowStateAgent&) = delete;

    // "maximize" and "restore", in the order requested.
    std::vector<std::string> requests() const;

  private:
    void serve();

    struct Impl;
    Impl* impl_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace velto::e2e
