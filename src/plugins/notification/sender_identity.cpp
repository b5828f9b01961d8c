#include "plugins/notification/sender_identity.hpp"

namespace velto {

const std::optional<std::string>& SenderIdentity::settle(std::string_view identifier,
                                                         const EntryLookup& has_entry) {
    std::call_once(settled_, [&] {
        // A throwing lookup would leave the flag unset and be retried by the next caller.
        try {
            if (has_entry(identifier)) {
                desktop_entry_ = std::string(identifier);
            }
        } catch (...) {
            desktop_entry_ = std::nullopt;
        }
    });
    return desktop_entry_;
}

}  // namespace velto
