#include "plugins/notification/notification_plugin.hpp"

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "context/application_context.hpp"
#include "plugins/notification/desktop_notification.hpp"
#include "plugins/notification/notification_options.hpp"
#include "plugins/notification/notification_script.hpp"
#include "plugins/notification/sender_identity.hpp"
#include "plugins/valid_plugin.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/shell_handle.hpp"

namespace velto {
namespace {

// Long enough for the desktop to take the notification before the worker moves on.
constexpr std::chrono::milliseconds kDeliveryPause{100};

struct NotificationState {
    std::string product_name;
    std::string identifier;
    SenderIdentity sender;
};

using NotificationCommand = void (*)(const Invocation&, NotificationState&);

void deliver(platform::Notifier& notifier, const platform::DesktopNotification& notification) {
    // Whether the desktop showed it is not the page's concern: it has its answer already.
    notifier.show(notification);
    std::this_thread::sleep_for(kDeliveryPause);
}

void notify(const Invocation& invocation, NotificationState& state) {
    auto options = required_argument(invocation, "options", read_notification_options);
    if (!options) {
        invocation.responder.error(options.error());
        return;
    }
    auto& notifier = invocation.shell.notifier();
    const auto& entry = state.sender.settle(state.identifier, [&notifier](std::string_view id) {
        return notifier.has_desktop_entry(id);
    });
    invocation.shell.spawn(
        [&notifier, notification = desktop_notification(*options, state.product_name, entry)] {
            deliver(notifier, notification);
        });
    invocation.responder.ok(nullptr);
}

// Neither asks the desktop or the user: the answers are fixed.
void is_permission_granted(const Invocation& invocation, NotificationState&) {
    invocation.responder.ok(true);
}

void request_permission(const Invocation& invocation, NotificationState&) {
    invocation.responder.ok("granted");
}

const std::map<std::string, NotificationCommand, std::less<>> kCommands{
    {"notify", notify},
    {"is_permission_granted", is_permission_granted},
    {"request_permission", request_permission},
};

std::string product_name_of(const quillmere::ApplicationContext& context) {
    return context.configuration.product_name.value_or(context.package_identity.name);
}

}  // namespace

PluginInstance init_notification_plugin() {
    auto state = std::make_shared<NotificationState>();
    auto builder = new_plugin_builder("notification");
    builder.page_script(render_notification_script());
    set_plugin_setup(builder, [state](const nlohmann::json&, ShellHandle shell) {
        const auto& context = shell.context();
        state->product_name = product_name_of(context);
        state->identifier = context.configuration.identifier;
        return std::expected<void, std::string>();
    });
    builder.command_handler([state](Invocation& invocation) {
        const auto found = kCommands.find(invocation.command);
        if (found == kCommands.end()) {
            return false;
        }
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
