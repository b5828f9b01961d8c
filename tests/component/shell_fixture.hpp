// Runs the shell on the headless backend with the main window declared, and plug-ins that let
// a test act from inside the loop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.hpp"
#include "shell/builder/plugin_builder.hpp"
#include "shell/builder/shell_builder.hpp"
#include "shell/commands/invocation.hpp"
#include "shell/run.hpp"
#include "support/url.hpp"

namespace velto::testing {

// Builds the settings of one window at a fixed 1600 by 900. The address must parse, because the
// result of parse_web_address is dereferenced with no check, and title defaults to "Quillmere".
inline quillmere::WindowSettings window_settings(std::string label, std::string url,
                                                 std::string title = "Quillmere") {
    quillmere::WindowSettings settings;
    settings.label = std::move(label);
    settings.url = quillmere::ExternalUrl{*parse_web_address(url)};
    settings.title = std::move(title);
    settings.width = 1600;
    settings.height = 900;
    return settings;
}

// Declares one window labelled "main", which is the label that the command fixtures send from by
// default. The version "3.1.54" is what the updater tests expect back as currentVersion.
inline ShellInputs main_window_inputs() {
    ShellInputs inputs;
    inputs.product_name = "Quillmere";
    inputs.version = "3.1.54";
    inputs.windows.push_back(window_settings("main", "https://app.quillmere.com/"));
    return inputs;
}

// Gives a short text for a loop event, such as "ready" or "close-requested:main". Only close
// requests and destroyed windows get ":" and the window label added.
inline std::string describe(const LoopEvent& event) {
    // Indexed by event.index(), so these five names must stay in the same order as the LoopEvent
    // alternatives.
    static constexpr std::array names{"ready", "close-requested", "destroyed", "exit-requested",
                                      "exit"};
    std::string text = names[event.index()];
    if (const auto* close = std::get_if<WindowCloseRequestedEvent>(&event)) {
        text += ":" + close->label;
    } else if (const auto* destroyed = std::get_if<WindowDestroyedEvent>(&event)) {
        text += ":" + destroyed->label;
    }
    return text;
}

// The answer a responder got, waited for from any thread. An answer may come after the wait
// gave up and the slot has gone: the responder keeps what it writes to alive.
class ReplySlot {
  public:
    // The callback holds its own copy of the shared state, so a reply that arrives after the slot
    // is gone still has somewhere to go. A second reply replaces the first.
    CommandResponder responder() {
        return CommandResponder([state = state_](CommandReply reply) {
            std::lock_guard lock(state->mutex);
            state->reply = std::move(reply);
            state->arrived.notify_all();
        });
    }

    // Returns nullopt if no reply arrives within limit. The predicate makes a spurious wake-up, or
    // a reply that came before the wait began, behave correctly.
    std::optional<CommandReply> wait(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(state_->mutex);
        state_->arrived.wait_for(lock, limit, [this] { return state_->reply.has_value(); });
        return state_->reply;
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable arrived;
        std::optional<CommandReply> reply;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Uses one label for both parts of WebviewRef. The slots after the responder get the shell, zero
// and an empty body source, the same layout that PageCaller::call builds.
inline Invocation invocation_for(ShellHandle shell, std::string command, nlohmann::json body,
                                 std::string webview, CommandResponder responder) {
    return Invocation{std::move(command),
                      std::move(body),
                      {},
                      WebviewRef{webview, webview},
                      nullptr,
                      std::move(responder),
                      shell,
                      0,
                      {}};
}

// A plug-in that records the loop events and runs the test's steps on ready.
struct Probe {
    std::vector<std::string> events;
    ShellHandle shell;
    std::function<void(ShellHandle)> on_ready;
    std::function<void(ShellHandle, const LoopEvent&)> on_event;

    // Both callbacks capture this, so the Probe must outlive the shell run. On the ready event,
    // on_event runs before on_ready.
    PluginInstance plugin(std::string name = "probe") {
        auto builder = new_plugin_builder(std::move(name));
        builder.setup([this](const nlohmann::json&, ShellHandle handle) {
            shell = handle;
            return std::expected<void, std::string>();
        });
        builder.on_loop_event([this](ShellHandle handle, const LoopEvent& event) {
            events.push_back(describe(event));
            if (on_event) {
                on_event(handle, event);
            }
            if (std::holds_alternative<ReadyEvent>(event) && on_ready) {
                on_ready(handle);
            }
        });
        // The result of finish_plugin is dereferenced unchecked, so building the plug-in must
        // succeed.
        return *finish_plugin(std::move(builder));
    }
};

struct ShellRun {
    platform::headless::HeadlessPlatform platform{std::chrono::seconds(5)};
    ShellBuilder builder = new_shell_builder();
    ShellInputs inputs = main_window_inputs();

    // add_plugin takes the builder by value and returns the extended one, so the member is
    // reassigned.
    void add(PluginInstance plugin) { builder = add_plugin(std::move(builder), std::move(plugin)); }

    // Moves the builder and the inputs into run_shell, so each ShellRun can run only once.
    std::expected<int, ShellError> run() {
        return run_shell(std::move(builder), std::move(inputs), platform);
    }

    // Returns 0 when the platform has no window with that title.
    platform::WindowId window_id(std::string_view title) const {
        const auto record = platform.window_titled(title);
        return record ? record->id : 0;
    }
};

}  // namespace velto::testing
