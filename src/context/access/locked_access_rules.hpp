// The access rules behind their one lock. The access check and each scope lookup hold it for
// their whole duration, so requests on the main thread and commands on workers that fill the
// stores of converted scopes meet one consistent record.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string_view>

#include "context/access/access_check.hpp"
#include "context/access/access_rules.hpp"
#include "support/poisonable_lock.hpp"

namespace quillmere {

inline constexpr const char* kPoisonedAccessRules = "poisoned access rules";

class LockedAccessRules {
  public:
    using Lock = velto::PoisonableLock<AccessRules>;

    // Not explicit: the context builder and test contexts hand over plain rules.
    LockedAccessRules(AccessRules rules)  // NOLINT(google-explicit-constructor)
        : rules_(std::make_unique<Lock>(kPoisonedAccessRules, std::move(rules))) {}

    // admit_command under the lock.
    std::expected<Admission, AccessRefusal> admit(std::string_view command,
                                                  std::string_view window_label,
                                                  std::string_view webview_label,
                                                  const RequestOrigin& origin) const {
        const auto rules = rules_->lock();
        return admit_command(*rules, command, window_label, webview_label, origin);
    }

    template <ScopeEntry Entry>
    ScopeLookup<Entry> command_scope(std::uint64_t number) const {
        const auto rules = rules_->lock();
        return rules->template command_scope<Entry>(number);
    }

    template <ScopeEntry Entry>
    ScopeLookup<Entry> global_scope(std::string_view plugin_key) const {
        const auto rules = rules_->lock();
        return rules->template global_scope<Entry>(plugin_key);
    }

    // The record itself, for reading its fixed tables. Throws FatalError when poisoned.
    Lock::Guard lock() const { return rules_->lock(); }

  private:
    // Owned apart so that the context stays movable.
    std::unique_ptr<Lock> rules_;
};

}  // namespace quillmere
