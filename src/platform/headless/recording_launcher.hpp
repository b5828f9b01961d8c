// A system launcher that records what it was asked to open or show, and can be told to fail.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/system_launcher.hpp"

namespace velto::platform::headless {

struct LaunchRecord {
    std::string target;
    std::optional<std::string> application;
    bool operator==(const LaunchRecord&) const = default;
};

class RecordingLauncher : public SystemLauncher {
  public:
    std::expected<void, std::string> open(const std::string& target,
                                          const std::optional<std::string>& application) override;
    std::expected<void, std::string> reveal(
        const std::vector<std::filesystem::path>& items) override;

    // Every later start fails with `message`, as a missing launcher does.
    void fail_with(std::string message);

    std::vector<LaunchRecord> opened() const;
    std::vector<std::vector<std::filesystem::path>> revealed() const;

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> failure_;
    std::vector<LaunchRecord> opened_;
    std::vector<std::vector<std::filesystem::path>> revealed_;
};

}  // namespace velto::platform::headless
