/*
 * Sets up the "notification" plug-in. Its setup copies the product name, the identifier and the
 * notifier from the shell into a shared state, and each known command runs as a spawned task
 * against that state. "notify" reads the options, builds a desktop notification and posts it to
 * the delivery, which is made on first use. The delivery's thread settles the desktop entry and
 * shows the notification, while the permission commands answer with fixed values.
 */
#include "plugins/notification/notification_plugin.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "context/application_context.hpp"
#include "plugins/notification/desktop_notification.hpp"
#include "plugins/notification/notification_delivery.hpp"
#include "plugins/notification/notification_options.hpp"
#include "plugins/notification/notification_script.hpp"
#include "plugins/notification/sender_identity.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/shell_handle.hpp"

namespace velto {
namespace {

// Declared ahead so that the delivery callback made inside NotificationState can call deliver,
// which is defined after it.
struct NotificationState;
void deliver(NotificationState& state, platform::DesktopNotification notification);

struct NotificationState {
    std::string product_name;
    std::string identifier;
    platform::Notifier* notifier = nullptr;
    SenderIdentity sender;
    std::once_flag delivery_made;
    // Made with the first notification, so that no thread waits for one from the start; last,
    // so that its thread ends first.
    std::optional<NotificationDelivery> delivery;

    // call_once makes the delivery once even when several tasks post at the same time; every later
    // call returns the same one.
    NotificationDelivery& made_delivery() {
        std::call_once(delivery_made, [this] {
            delivery.emplace(
                [this](auto notification) { deliver(*this, std::move(notification)); });
        });
        return *delivery;
    }
};

using NotificationCommand = void (*)(const Invocation&, NotificationState&);

// On the delivery thread: the sender is settled there too, as its lookup asks the desktop.
void deliver(NotificationState& state, platform::DesktopNotification notification) {
    // The notifier pointer is null until setup has run, so this depends on setup coming before any
    // notification.
    auto& notifier = *state.notifier;
    // notify leaves the desktop entry empty; here it gets what the sender identity settles for the
    // identifier, asking the notifier whether such an entry exists.
    notification.desktop_entry = state.sender.settle(
        state.identifier,
        [&notifier](std::string_view id) { return notifier.has_desktop_entry(id); });
    // Whether the desktop showed it is not the page's concern: it has its answer already.
    notifier.show(notification);
}

void notify(const Invocation& invocation, NotificationState& state) {
    auto options = required_argument(invocation, "options", read_notification_options);
    if (!options) {
        invocation.responder.error(options.error());
        return;
    }
    // The page is answered as soon as the notification is queued, before the desktop has shown it.
    state.made_delivery().post(desktop_notification(*options, state.product_name, std::nullopt));
    invocation.responder.ok(nullptr);
}

// Neither asks the desktop or the user: the answers are fixed.
void is_permission_granted(const Invocation& invocation, NotificationState&) {
    invocation.responder.ok(true);
}

void request_permission(const Invocation& invocation, NotificationState&) {
    invocation.responder.ok("granted");
}

// The transparent comparator lets find look up the command without first building a std::string
// key.
const std::map<std::string, NotificationCommand, std::less<>> kCommands{
    {"notify", notify},
    {"is_permission_granted", is_permission_granted},
    {"request_permission", request_permission},
};

std::string product_name_of(const quillmere::ApplicationContext& context) {
    // The configured product name wins; without one, the package name is used.
    return context.configuration.product_name.value_or(context.package_identity.name);
}

}  // namespace

PluginInstance init_notification_plugin() {
    auto state = std::make_shared<NotificationState>();
    auto builder = new_plugin_builder("notification");
    builder.page_script(render_notification_script());
    // The setup JSON is not read, and setup always succeeds.
    set_plugin_setup(builder, [state](const nlohmann::json&, ShellHandle shell) {
        const auto& context = shell.context();
        state->product_name = product_name_of(context);
        state->identifier = context.configuration.identifier;
        state->notifier = &shell.notifier();
        return std::expected<void, std::string>();
    });
    // An unknown command returns false so the dispatcher can answer it; a known one is handed to a
    // task and true is returned at once.
    builder.command_handler([state](Invocation& invocation) {
        const auto found = kCommands.find(invocation.command);
        if (found == kCommands.end()) {
            return false;
        }
        // The invocation is moved into the task, and the state is shared by pointer so it lives as
        // long as any task. An exception thrown by the command becomes an error answer instead of
        // leaving the task.
        invocation.shell.spawn([command = found->second, state, request = std::move(invocation)] {
            try {
                command(request, *state);
            } catch (const std::exception& error) {
                request.responder.error(error.what());
            }
        });
        return true;
    });
    return valid_plugin(std::move(builder));
}

}  // namespace velto
