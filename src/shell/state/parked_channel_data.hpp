// Channel payloads too large to push into a page, kept until the page fetches them. Each entry
// belongs to the web view whose channel parked it: ids count from 0 for the whole process, so
// any page could name another's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/poisonable_lock.hpp"

namespace velto {

using ParkedBody = std::variant<std::string, std::vector<std::uint8_t>>;  // JSON text or bytes

class ParkedChannelData {
  public:
    std::uint32_t park(std::string webview_label, ParkedBody body) {
        const auto id = next_id_.fetch_add(1);
        entries_.lock()->emplace(id, Entry{std::move(webview_label), std::move(body)});
        return id;
    }

    // Removes and returns the entry when `webview_label` parked it; none (and the entry left
    // for its own web view) otherwise.
    std::optional<ParkedBody> take(std::uint32_t id, std::string_view webview_label) {
        auto entries = entries_.lock();
        const auto found = entries->find(id);
        if (found == entries->end() || found->second.webview_label != webview_label) {
            return std::nullopt;
        }
        auto body = std::move(found->second.body);
        entries->erase(found);
        return body;
    }

    // Forgets every entry of one web view, for when nothing there can fetch them any more.
    // Returns how many there were.
    std::size_t drop_webview(std::string_view webview_label) {
        return std::erase_if(*entries_.lock(), [webview_label](const auto& entry) {
            return entry.second.webview_label == webview_label;
        });
    }

  private:
    struct Entry {
        std::string webview_label;
        ParkedBody body;
    };

    std::atomic<std::uint32_t> next_id_{0};
    PoisonableLock<std::map<std::uint32_t, Entry>> entries_{"poisoned channel data store"};
};

}  // namespace velto
