// The running shell as plug-ins, command handlers and hooks see it. A handle is a cheap copy;
// it stays valid until the shell is torn down at exit, which waits for the async runtime's
// tasks first: a task may use it to its end.
#pragma once

#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/api/event_loop.hpp"
#include "platform/api/window.hpp"
#include "shell/dispatch_outcome.hpp"
#include "shell/events/event_target.hpp"
#include "shell/shell_error.hpp"
#include "shell/windows/webview_ref.hpp"
#include "shell/windows/window_request.hpp"

namespace quillmere {
struct ApplicationContext;
}

namespace velto {

namespace platform {
class Platform;
class Notifier;
class Window;
class WebView;
}  // namespace platform

class Shell;
class StateStore;
class HandleTable;
class EventListenerRegistry;
struct Invocation;

class ShellHandle {
  public:
    ShellHandle() = default;
    explicit ShellHandle(Shell* shell) : shell_(shell) {}

    bool valid() const { return shell_ != nullptr; }

    // Main-thread rule: on the main thread both run at once; elsewhere they are posted and run
    // in posting order. A change returns once posted, a query waits for its answer.
    bool is_main_thread() const;
    std::expected<void, ShellError> run_on_main_thread(platform::Task change) const;
    template <class Query>
    auto query_main_thread(Query query) const
        -> std::expected<std::invoke_result_t<Query&>, ShellError>;

    // The async runtime: workers for tasks, extra threads for blocking work. From the shell's
    // teardown on, both drop the task.
    void spawn(platform::Task task) const;
    void spawn_blocking(platform::Task task) const;

    const quillmere::ApplicationContext& context() const;
    std::string_view bridge_key() const;
    const std::string& ipc_client_script() const;
    // Given to every window whose settings name no icon.
    const std::optional<platform::WindowIconPixels>& default_window_icon() const;

    // Registries; safe from any thread.
    std::vector<std::string> window_labels() const;
    std::vector<WebviewRef> webviews() const;
    std::optional<WebviewRef> find_webview(std::string_view label) const;
    bool has_window(std::string_view label) const;

    // Checks and reserves the label on the calling thread and enters the window (and its web
    // view) into the registries at once; the native window follows on the main thread.
    std::expected<void, ShellError> create_window(WindowRequest request) const;

    // Main thread only. Null when there is no such native object (yet, or any more).
    platform::Platform& platform() const;
    // The one part of the platform that any thread may use.
    platform::Notifier& notifier() const;
    platform::Window* native_window(std::string_view label) const;
    platform::WebView* native_webview(std::string_view label) const;
    // The close path of a close request; destroy skips the page's say.
    void request_window_close(std::string_view label) const;
    void destroy_window(std::string_view label) const;

    // Evaluated in the web view on the main thread; dropped when the web view is gone.
    void evaluate_script(std::string_view webview_label, std::string script) const;
    // The same, for one document of the web view (platform::WebView::document): dropped too
    // once another document has replaced it, so that no answer reaches a page it was not
    // meant for. Callable from any thread.
    void evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                              std::string script) const;
    // An answer by script to that document: held until the main loop's turn ends, then sent
    // with the other answers of the turn to the same document as one script, in order.
    // Dropped as evaluate_in_document drops. Callable from any thread.
    void answer_in_document(std::string_view webview_label, std::uint64_t document,
                            std::string script) const;
    // The document the web view shows now; 0 when there is none. Main thread only.
    std::uint64_t current_document(std::string_view webview_label) const;

    EventListenerRegistry& listeners() const;
    void emit(std::string_view event, const nlohmann::json& payload) const;
    void emit_to(const EventTarget& target, std::string_view event,
                 const nlohmann::json& payload) const;

    StateStore& state() const;
    HandleTable& global_handles() const;
    std::shared_ptr<HandleTable> window_handles(std::string_view label) const;
    std::shared_ptr<HandleTable> webview_handles(std::string_view label) const;

    // Raises the exit request (which a loop-event hook may prevent); quit ends the loop
    // without one, as the Quit menu item does. Both may be called from any thread.
    void request_exit(std::optional<int> status) const;
    void quit(int status) const;

    // Hands a request to the plug-in of that name under the registry lock.
    DispatchOutcome dispatch_to_plugin(std::string_view plugin, Invocation& invocation) const;

  private:
    bool post_to_main(platform::Task task) const;

    Shell* shell_ = nullptr;
};

template <class Query>
auto ShellHandle::query_main_thread(Query query) const
    -> std::expected<std::invoke_result_t<Query&>, ShellError> {
    using Answer = std::invoke_result_t<Query&>;
    if (is_main_thread()) {
        if constexpr (std::is_void_v<Answer>) {
            query();
            return {};
        } else {
            return query();
        }
    }
    std::promise<Answer> promise;
    auto answer = promise.get_future();
    const bool posted =
        post_to_main([query = std::move(query), promise = std::move(promise)]() mutable {
            if constexpr (std::is_void_v<Answer>) {
                query();
                promise.set_value();
            } else {
                promise.set_value(query());
            }
        });
    if (!posted) {
        return std::unexpected(ShellError{kSendFailed});
    }
    try {
        if constexpr (std::is_void_v<Answer>) {
            answer.get();
            return {};
        } else {
            return answer.get();
        }
    } catch (const std::future_error&) {
        // The message was dropped unrun: the loop ended before it got to it.
        return std::unexpected(ShellError{kReceiveFailed});
    }
}

}  // namespace velto
