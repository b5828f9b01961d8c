// Stands in for the desktop portal's settings on the private session bus: answers the colour
// scheme ("org.freedesktop.appearance" "color-scheme") and announces each change.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace velto::e2e {

class FakeAppearancePortal {
  public:
    // Returns once the portal's name is owned on the session bus; throws when it cannot be.
    explicit FakeAppearancePortal(std::uint32_t scheme);
    ~FakeAppearancePortal();
    FakeAppearancePortal(const FakeAppearancePortal&) = delete;
    FakeAppearancePortal& operator=(const FakeAppearancePortal&) = delete;

    // Answered from now on, and announced with "SettingChanged".
    void set_color_scheme(std::uint32_t scheme);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velto::e2e
