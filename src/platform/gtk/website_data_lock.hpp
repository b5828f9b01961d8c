// One client on one website-data folder: two web engines on one cookie database and one local
// storage would corrupt both. The running client holds an advisory lock on a file inside the
// folder; the kernel lets go of it with the process, however that ends.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velto::platform::gtk {

class WebsiteDataLock {
  public:
    // Makes `folder` private and takes its lock without waiting: the lock, or the message for
    // the user when another process holds it or it cannot be taken.
    static std::expected<WebsiteDataLock, std::string> take(const std::filesystem::path& folder);

    WebsiteDataLock(WebsiteDataLock&& other) noexcept;
    WebsiteDataLock& operator=(WebsiteDataLock&&) = delete;
    WebsiteDataLock(const WebsiteDataLock&) = delete;
    WebsiteDataLock& operator=(const WebsiteDataLock&) = delete;
    ~WebsiteDataLock();

  private:
    explicit WebsiteDataLock(int descriptor) : descriptor_(descriptor) {}

    int descriptor_ = -1;
};

}  // namespace velto::platform::gtk
