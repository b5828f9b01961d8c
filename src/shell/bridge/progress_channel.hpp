// A page callback through which one command streams numbered events; releasing the channel
// tells the page that the stream has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/state/parked_channel_data.hpp"

namespace velto {

// Largest payloads pushed into the page by script; larger ones are parked and fetched.
inline constexpr std::size_t kMaxPushedJson = 8'191;
inline constexpr std::size_t kMaxPushedBytes = 1'023;

// A channel argument: "__CHANNEL__:" and an unsigned 32-bit decimal id.
std::expected<std::uint32_t, std::string> parse_channel_id(const nlohmann::json& argument);

class ProgressChannel {
  public:
    // Runs a script in the channel's page; carries it to the main thread in posting order.
    using ScriptEvaluator = std::function<void(std::string script)>;

    // `webview_label` names the web view `evaluate` runs in: only its fetch takes what the
    // channel parks.
    ProgressChannel(std::uint32_t id, std::string webview_label, ScriptEvaluator evaluate,
                    ParkedChannelData& parked);
    ProgressChannel(ProgressChannel&&) noexcept = default;
    ProgressChannel& operator=(ProgressChannel&&) = delete;
    ProgressChannel(const ProgressChannel&) = delete;
    ProgressChannel& operator=(const ProgressChannel&) = delete;
    ~ProgressChannel();

    std::uint32_t id() const { return state_->id; }

    // Safe from several threads at once: each event gets its own index.
    // A JSON text or raw bytes, as ParkedBody holds them.
    void send_progress_event(const ParkedBody& payload) const;
    // The value written as JSON text.
    void send_progress_json(const nlohmann::json& value) const;

  private:
    struct State {
        std::uint32_t id;
        std::string webview_label;
        ScriptEvaluator evaluate;
        ParkedChannelData* parked;
        std::atomic<std::uint32_t> sent{0};
    };
    std::unique_ptr<State> state_;
};

// Binds a channel id to the calling web view (its label and an evaluator in it), counter at 0.
// The parked-data store must outlive the channel; the shell's lives until the process ends.
ProgressChannel bind_page_channel(std::uint32_t id, std::string webview_label,
                                  ProgressChannel::ScriptEvaluator evaluate,
                                  ParkedChannelData& parked);

}  // namespace velto
