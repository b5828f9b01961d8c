/*
 * Gives plug-ins and commands access to a running Shell through a pointer to it, holding no state
 * of its own. Most methods forward to one of the shell's parts, such as the main thread, task
 * runtime, windows, bridge, events, state or plug-ins, or to its inputs. Calls that end the loop
 * are routed onto the main thread first.
 */
#include "shell/shell_handle.hpp"

#include "shell/shell.hpp"
#include "support/fatal_error.hpp"

namespace velto {

bool ShellHandle::is_main_thread() const {
    return shell_->main_thread_.is_current();
}

bool ShellHandle::post_to_main(platform::Task task) const {
    return shell_->main_thread_.post(std::move(task));
}

std::expected<void, ShellError> ShellHandle::run_on_main_thread(platform::Task change) const {
    return shell_->main_thread_.run(std::move(change));
}

void ShellHandle::spawn(platform::Task task) const {
    shell_->runtime_.get().spawn(std::move(task));
}

void ShellHandle::spawn_blocking(platform::Task task) const {
    shell_->runtime_.get().spawn_blocking(std::move(task));
}

const quillmere::ApplicationContext& ShellHandle::context() const {
    // inputs_.context is held type-erased, so it is cast back here; a shell built without one ends
    // the process on the first call.
    const auto* context =
        static_cast<const quillmere::ApplicationContext*>(shell_->inputs_.context.get());
    if (context == nullptr) {
        throw FatalError("the shell was started without an application context");
    }
    return *context;
}

std::string_view ShellHandle::bridge_key() const {
    return shell_->bridge_.key();
}

const std::string& ShellHandle::ipc_client_script() const {
    return shell_->bridge_.client_script();
}

const std::optional<platform::WindowIconPixels>& ShellHandle::default_window_icon() const {
    return shell_->inputs_.default_window_icon;
}

std::vector<std::string> ShellHandle::window_labels() const {
    return shell_->windows_.window_labels();
}

std::vector<WebviewRef> ShellHandle::webviews() const {
    return shell_->windows_.webviews();
}

std::optional<WebviewRef> ShellHandle::find_webview(std::string_view label) const {
    return shell_->windows_.find_webview(label);
}

bool ShellHandle::has_window(std::string_view label) const {
    return shell_->windows_.has_window(label);
}

std::expected<void, ShellError> ShellHandle::create_window(WindowRequest request) const {
    return shell_->windows_.create(std::move(request));
}

platform::Platform& ShellHandle::platform() const {
    return shell_->platform_;
}

platform::Notifier& ShellHandle::notifier() const {
    return shell_->platform_.notifier();
}

platform::Window* ShellHandle::native_window(std::string_view label) const {
    return shell_->windows_.native_window(label);
}

platform::WebView* ShellHandle::native_webview(std::string_view label) const {
    return shell_->windows_.native_webview(label);
}

void ShellHandle::request_window_close(std::string_view label) const {
    // Goes through close_requested, so plug-ins hear WindowCloseRequestedEvent and the window's
    // listening pages can hold the close back.
    shell_->close_requested(label);
}

void ShellHandle::destroy_window(std::string_view label) const {
    // Destroys at once, with no close-requested event to plug-ins or pages.
    shell_->windows_.destroy(label);
}

void ShellHandle::evaluate_script(std::string_view webview_label, std::string script) const {
    // These three script calls go through the bridge's scripts, which quit_loop flushes before
    // quitting.
    shell_->bridge_.scripts().evaluate_script(webview_label, std::move(script));
}

void ShellHandle::evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                                       std::string script) const {
    shell_->bridge_.scripts().evaluate_in_document(webview_label, document, std::move(script));
}

void ShellHandle::answer_in_document(std::string_view webview_label, std::uint64_t document,
                                     std::string script) const {
    shell_->bridge_.scripts().answer_in_document(webview_label, document, std::move(script));
}

std::uint64_t ShellHandle::current_document(std::string_view webview_label) const {
    const auto* webview = native_webview(webview_label);
    // 0 when no native web view has the label.
    return webview == nullptr ? 0 : webview->document();
}

EventListenerRegistry& ShellHandle::listeners() const {
    return shell_->events_.listeners();
}

void ShellHandle::emit(std::string_view event, const nlohmann::json& payload) const {
    // The same as emit_to with EventTarget::any().
    shell_->events_.emit_to(EventTarget::any(), event, payload);
}

void ShellHandle::emit_to(const EventTarget& target, std::string_view event,
                          const nlohmann::json& payload) const {
    shell_->events_.emit_to(target, event, payload);
}

StateStore& ShellHandle::state() const {
    return shell_->state_;
}

HandleTable& ShellHandle::global_handles() const {
    return shell_->global_handles_;
}

std::shared_ptr<HandleTable> ShellHandle::window_handles(std::string_view label) const {
    // Window and web-view tables are shared pointers; run_loop clears every window registry table
    // after the exit broadcast.
    return shell_->windows_.window_handles(label);
}

std::shared_ptr<HandleTable> ShellHandle::webview_handles(std::string_view label) const {
    return shell_->windows_.webview_handles(label);
}

// Runs raise_exit_request on the main thread, so plug-ins hear ExitRequestedEvent there; the
// result of run_on_main_thread is discarded.
void ShellHandle::request_exit(std::optional<int> status) const {
    (void)run_on_main_thread([shell = shell_, status] { shell->raise_exit_request(status); });
}

// quit_loop likewise runs on the main thread, skipping the exit request, so plug-ins cannot
// prevent it.
void ShellHandle::quit(int status) const {
    (void)run_on_main_thread([shell = shell_, status] { shell->quit_loop(status); });
}

DispatchOutcome ShellHandle::dispatch_to_plugin(std::string_view plugin,
                                                Invocation& invocation) const {
    // The plug-in registry resolves the name and runs the invocation; its outcome is returned as
    // it comes.
    return shell_->plugins_.dispatch(plugin, invocation);
}

}  // namespace velto
