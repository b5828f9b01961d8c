// Drives the window and web-view plug-ins as a page's requests reach them: the steps run on a
// thread of their own once the main window is open, dispatch each request and wait for its
// answer, which the command gives from a task of the async runtime.
#pragma once

#include <thread>

#include "shell_fixture.hpp"

namespace velto::testing {

struct Answer {
    bool known = true;  // false: the group's handler did not know the command
    std::optional<CommandReply> reply;

    bool ok() const { return known && reply && reply->is_ok(); }
    // The success's JSON text as sent to the page.
    std::string text() const {
        const auto* success =
            reply ? std::get_if<CommandReply::JsonSuccess>(&reply->body()) : nullptr;
        return success ? success->json : "<no success>";
    }
    nlohmann::json value() const { return nlohmann::json::parse(text(), nullptr, false); }
    std::string error() const {
        const auto* failure = reply ? std::get_if<CommandReply::Failure>(&reply->body()) : nullptr;
        return failure && failure->value.is_string() ? failure->value.get<std::string>()
                                                     : "<no error>";
    }
};

class PageCaller {
  public:
    explicit PageCaller(ShellHandle shell) : shell_(shell) {}

    Answer call(std::string_view plugin, std::string command, CommandBody body,
                std::string from = "main", BodySource source = {}) const {
        ReplySlot slot;
        Invocation invocation{
            std::move(command), std::move(body), {}, WebviewRef{from, from}, nullptr,
            slot.responder(),   shell_,          0,  std::move(source)};
        const auto taken = shell_.dispatch_to_plugin(plugin, invocation);
        if (taken != DispatchOutcome::taken) {
            return Answer{false, std::nullopt};
        }
        return Answer{true, slot.wait()};
    }
    Answer window(std::string command, nlohmann::json body = nlohmann::json::object(),
                  std::string from = "main") const {
        return call("window", std::move(command), std::move(body), std::move(from));
    }
    Answer webview(std::string command, nlohmann::json body = nlohmann::json::object(),
                   std::string from = "main") const {
        return call("webview", std::move(command), std::move(body), std::move(from));
    }
    // Returns once every change posted before it has been carried out.
    void settle() const {
        (void)shell_.query_main_thread([] {});
    }

    ShellHandle shell() const { return shell_; }

  private:
    ShellHandle shell_;
};

// The shell with the main window; `steps` runs on its own thread from ready on, and the loop
// ends when it returns.
class CommandsRun {
  public:
    int run(std::function<void(const PageCaller&)> steps) {
        probe_.on_ready = [this, steps = std::move(steps)](ShellHandle shell) {
            driver_ = std::thread([shell, steps] {
                steps(PageCaller(shell));
                shell.quit(0);
            });
        };
        shell_run_.add(probe_.plugin());
        const auto status = shell_run_.run();
        if (driver_.joinable()) {
            driver_.join();
        }
        return status.value_or(-1);
    }

    ShellRun& shell_run() { return shell_run_; }
    platform::headless::HeadlessPlatform& platform() { return shell_run_.platform; }

  private:
    ShellRun shell_run_;
    Probe probe_;
    std::thread driver_;
};

inline nlohmann::json meeting_options(std::string label) {
    return {{"label", label},
            {"url", "https://app.quillmere.com/meetingroom/" + label},
            {"title", "Meeting"},
            {"focus", true},
            {"visible", true}};
}

}  // namespace velto::testing
