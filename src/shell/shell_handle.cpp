#include "shell/shell_handle.hpp"

#include "shell/shell.hpp"
#include "support/fatal_error.hpp"

namespace velto {

bool ShellHandle::is_main_thread() const {
    return shell_->is_main_thread();
}

bool ShellHandle::post_to_main(platform::Task task) const {
    return shell_->post(std::move(task));
}

std::expected<void, ShellError> ShellHandle::run_on_main_thread(platform::Task change) const {
    if (is_main_thread()) {
        change();
        return {};
    }
    if (!post_to_main(std::move(change))) {
        return std::unexpected(ShellError{kSendFailed});
    }
    return {};
}

void ShellHandle::spawn(platform::Task task) const {
    shell_->runtime().spawn(std::move(task));
}

void ShellHandle::spawn_blocking(platform::Task task) const {
    shell_->runtime().spawn_blocking(std::move(task));
}

const quillmere::ApplicationContext& ShellHandle::context() const {
    const auto* context =
        static_cast<const quillmere::ApplicationContext*>(shell_->inputs_.context.get());
    if (context == nullptr) {
        throw FatalError("the shell was started without an application context");
    }
    return *context;
}

std::string_view ShellHandle::bridge_key() const {
    return shell_->key_.text();
}

const std::string& ShellHandle::ipc_client_script() const {
    return shell_->ipc_client_script_;
}

const std::optional<platform::WindowIconPixels>& ShellHandle::default_window_icon() const {
    return shell_->inputs_.default_window_icon;
}

std::vector<std::string> ShellHandle::window_labels() const {
    std::vector<std::string> labels;
    auto windows = shell_->windows_.lock();
    for (const auto& [label, record] : *windows) {
        labels.push_back(label);
    }
    return labels;
}

std::vector<WebviewRef> ShellHandle::webviews() const {
    std::vector<WebviewRef> refs;
    auto webviews = shell_->webviews_.lock();
    for (const auto& [label, record] : *webviews) {
        refs.push_back({record.window_label, label});
    }
    return refs;
}

std::optional<WebviewRef> ShellHandle::find_webview(std::string_view label) const {
    auto webviews = shell_->webviews_.lock();
    const auto found = webviews->find(label);
    if (found == webviews->end()) {
        return std::nullopt;
    }
    return WebviewRef{found->second.window_label, found->first};
}

bool ShellHandle::has_window(std::string_view label) const {
    return shell_->windows_.lock()->contains(label);
}

std::expected<void, ShellError> ShellHandle::create_window(WindowRequest request) const {
    return shell_->create_window(std::move(request));
}

platform::Platform& ShellHandle::platform() const {
    return shell_->platform_;
}

platform::Notifier& ShellHandle::notifier() const {
    return shell_->platform_.notifier();
}

platform::Window* ShellHandle::native_window(std::string_view label) const {
    const auto found = shell_->native_windows_.find(label);
    return found == shell_->native_windows_.end() ? nullptr : found->second.get();
}

platform::WebView* ShellHandle::native_webview(std::string_view label) const {
    const auto found = shell_->native_webviews_.find(label);
    return found == shell_->native_webviews_.end() ? nullptr : found->second.get();
}

void ShellHandle::request_window_close(std::string_view label) const {
    shell_->broadcast(WindowCloseRequestedEvent{std::string(label)});
    shell_->request_window_close(label);
}

void ShellHandle::destroy_window(std::string_view label) const {
    shell_->destroy_window(label);
}

void ShellHandle::evaluate_script(std::string_view webview_label, std::string script) const {
    // Nothing to report when the loop has ended: the page is gone with it.
    (void)run_on_main_thread(
        [shell = shell_, label = std::string(webview_label), script = std::move(script)] {
            shell->flush_answers(label);
            if (auto* webview = ShellHandle(shell).native_webview(label)) {
                webview->evaluate_script(script);
            }
        });
}

void ShellHandle::evaluate_in_document(std::string_view webview_label, std::uint64_t document,
                                       std::string script) const {
    (void)run_on_main_thread([shell = shell_, label = std::string(webview_label), document,
                              script = std::move(script)]() mutable {
        shell->flush_answers(label);
        shell->evaluate_in_document(label, {{document, std::move(script)}});
    });
}

void ShellHandle::answer_in_document(std::string_view webview_label, std::uint64_t document,
                                     std::string script) const {
    (void)run_on_main_thread([shell = shell_, label = std::string(webview_label), document,
                              script = std::move(script)]() mutable {
        shell->hold_answer(label, document, std::move(script));
    });
}

std::uint64_t ShellHandle::current_document(std::string_view webview_label) const {
    const auto* webview = native_webview(webview_label);
    return webview == nullptr ? 0 : webview->document();
}

EventListenerRegistry& ShellHandle::listeners() const {
    return shell_->listeners_;
}

void ShellHandle::emit(std::string_view event, const nlohmann::json& payload) const {
    shell_->deliver(shell_->listeners_.recipients(event, EventTarget::any()), event, payload);
}

void ShellHandle::emit_to(const EventTarget& target, std::string_view event,
                          const nlohmann::json& payload) const {
    shell_->deliver(shell_->listeners_.recipients(event, target), event, payload);
}

StateStore& ShellHandle::state() const {
    return shell_->state_;
}

HandleTable& ShellHandle::global_handles() const {
    return shell_->global_handles_;
}

std::shared_ptr<HandleTable> ShellHandle::window_handles(std::string_view label) const {
    auto windows = shell_->windows_.lock();
    const auto found = windows->find(label);
    return found == windows->end() ? nullptr : found->second.handles;
}

std::shared_ptr<HandleTable> ShellHandle::webview_handles(std::string_view label) const {
    auto webviews = shell_->webviews_.lock();
    const auto found = webviews->find(label);
    return found == webviews->end() ? nullptr : found->second.handles;
}

void ShellHandle::request_exit(std::optional<int> status) const {
    (void)run_on_main_thread([shell = shell_, status] { shell->raise_exit_request(status); });
}

void ShellHandle::quit(int status) const {
    (void)run_on_main_thread([shell = shell_, status] { shell->quit_loop(status); });
}

DispatchOutcome ShellHandle::dispatch_to_plugin(std::string_view plugin,
                                                Invocation& invocation) const {
    auto plugins = shell_->plugins_.lock();
    for (const auto& entry : *plugins) {
        if (entry.plugin.name != plugin) {
            continue;
        }
        const bool taken = entry.plugin.command_handler && entry.plugin.command_handler(invocation);
        return taken ? DispatchOutcome::taken : DispatchOutcome::unknown_command;
    }
    return DispatchOutcome::unknown_plugin;
}

}  // namespace velto
