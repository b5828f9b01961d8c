/*
 * Keeps the native side of the load test. One LoadState is shared by the handler and guarded by
 * one mutex, and it holds the expected window labels, the sequence numbers each window sent and
 * each window's report. "call" records the sequence number under the lock, then answers even
 * numbers at once and odd numbers from a spawned task. "report" stores a page's results alongside
 * the native counts. Once every window has reported, it calls on_finish outside the lock and
 * quits.
 */
#include "load_probe_plugin.hpp"

#include <map>
#include <memory>
#include <mutex>

#include "shell/builder/plugin_builder.hpp"
#include "shell/commands/command_arguments.hpp"

namespace velto::testing {

namespace {

using json = nlohmann::json;

// What arrived from one window: each sequence number once, or it counts as repeated.
struct Received {
    // A set, so its size is the number of distinct sequence numbers. A second insert of the same
    // number fails and raises repeated instead.
    std::set<std::uint32_t> calls;
    std::uint32_t repeated = 0;
};

struct LoadState {
    std::set<std::string> windows;
    std::function<void(const json&)> on_finish;
    std::mutex lock;
    std::map<std::string, Received> received;
    // Keyed by window label, so a window that reports twice overwrites its entry rather than
    // counting twice toward the total.
    json reports = json::object();
};

void call(LoadState& state, Invocation& invocation) {
    const auto seq = required_argument(invocation, "seq", json_to_u32);
    if (!seq) {
        invocation.responder.error(seq.error());
        return;
    }
    const std::string& window = invocation.webview.window_label;
    {
        const std::lock_guard guard(state.lock);
        Received& received = state.received[window];
        if (!received.calls.insert(*seq).second) {
            ++received.repeated;
        }
    }
    json answer = {{"window", window}, {"seq", *seq}};
    // Both answer paths are mixed: for example, seq 8 is answered here on the spot, while seq 7 is
    // answered from a worker task.
    if (*seq % 2 == 0) {
        invocation.responder.ok(answer);
        return;
    }
    invocation.shell.spawn(
        [responder = invocation.responder, answer = std::move(answer)] { responder.ok(answer); });
}

void report(LoadState& state, Invocation& invocation) {
    const std::string& window = invocation.webview.window_label;
    json results;
    {
        const std::lock_guard guard(state.lock);
        // The operator[] creates an empty entry for a window that never called, so that window
        // reports received 0.
        const Received& received = state.received[window];
        state.reports[window] = {{"page", std::get<json>(invocation.body)},
                                 {"received", received.calls.size()},
                                 {"repeated", received.repeated}};
        // With two windows, the first report is answered and returns here. The second report
        // brings the size to 2 and goes on to finish.
        if (state.reports.size() < state.windows.size()) {
            invocation.responder.ok(nullptr);
            return;
        }
        // The reports are copied out so that on_finish runs after the lock has been released.
        results = state.reports;
    }
    state.on_finish(results);
    invocation.responder.ok(nullptr);
    invocation.shell.quit(0);
}

}  // namespace

PluginInstance load_probe_plugin(std::set<std::string> windows,
                                 std::function<void(const nlohmann::json&)> on_finish) {
    auto state = std::make_shared<LoadState>();
    state->windows = std::move(windows);
    state->on_finish = std::move(on_finish);
    auto builder = new_plugin_builder("e2e");
    builder.command_handler([state](Invocation& invocation) {
        if (invocation.command == "call") {
            call(*state, invocation);
            return true;
        }
        if (invocation.command == "report") {
            report(*state, invocation);
            return true;
        }
        return false;
    });
    return *finish_plugin(std::move(builder));
}

}  // namespace velto::testing
