// Whom the desktop attributes the program's notifications to, settled once per process: the
// installed desktop entry of the application identifier, or, without one, the program's own
// name (no entry is claimed).
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velto {

class SenderIdentity {
  public:
    using EntryLookup = std::function<bool(std::string_view id)>;

    // The first call looks `identifier` up; concurrent first callers wait for it, and later
    // ones keep its outcome, a failed lookup included.
    const std::optional<std::string>& settle(std::string_view identifier,
                                             const EntryLookup& has_entry);

  private:
    std::once_flag settled_;
    std::optional<std::string> desktop_entry_;
};

}  // namespace velto
