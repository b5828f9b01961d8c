// What the plug-ins ask of the desktop to open links and files: the system launcher, started
// detached from the program and never waited for. Every member may be called from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velto::platform {

class SystemLauncher {
  public:
    virtual ~SystemLauncher() = default;

    // Opens `target`, an address or a path, with the default application, or with the named
    // application ("Firefox"). Returns once the launcher has started; the error is the
    // system's text when it could not be started. Whether the launcher then manages to open
    // the target is not known. No target holding a control character (C0 or DEL) is ever
    // started: the plug-ins refuse it first, and the desktop's launcher again, as an invalid
    // argument.
    virtual std::expected<void, std::string> open(
        const std::string& target, const std::optional<std::string>& application) = 0;

    // Shows the items in the file viewer.
    virtual std::expected<void, std::string> reveal(
        const std::vector<std::filesystem::path>& items) = 0;
};

}  // namespace velto::platform
