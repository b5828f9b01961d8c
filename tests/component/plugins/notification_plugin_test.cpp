// The notification plug-in's commands as a page's requests reach it, on the headless desktop.
#include <gtest/gtest.h>

#include "context/build_application_context.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "window_commands/window_commands_fixture.hpp"

namespace velto::testing {
namespace {

using json = nlohmann::json;

// The shell with the built-in context and the notification plug-in.
struct NotificationsRun {
    NotificationsRun() {
        commands.shell_run().inputs.context = std::make_shared<const quillmere::ApplicationContext>(
            quillmere::build_application_context());
        commands.shell_run().add(init_notification_plugin());
    }

    std::vector<platform::DesktopNotification> wait_for_shown(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (notifier().shown().size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return notifier().shown();
    }

    platform::headless::RecordingNotifier& notifier() { return commands.platform().notifier(); }

    CommandsRun commands;
};

TEST(NotificationPlugin, NotifyAnswersNullAndAttributesEveryNotificationToTheEntryFoundOnce) {
    NotificationsRun run;
    run.notifier().install_desktop_entry("com.quillmere.org");
    std::vector<Answer> answers;
    std::vector<platform::DesktopNotification> shown;
    ASSERT_EQ(run.commands.run([&](const PageCaller& page) {
        answers.push_back(page.call("notification", "notify", json{{"options", {{"title", "A"}}}}));
        answers.push_back(page.call("notification", "notify", json{{"options", {{"body", "B"}}}}));
        shown = run.wait_for_shown(2);
    }),
              0);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.text(), "null");
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(run.notifier().desktop_entry_lookups(), 1);
    for (const auto& notification : shown) {
        EXPECT_EQ(notification.desktop_entry, "com.quillmere.org");
        EXPECT_EQ(notification.application_name, "Quillmere");
    }
}

TEST(NotificationPlugin, BadOptionsAndFixedPermissionAnswers) {
    NotificationsRun run;
    std::vector<Answer> answers;
    ASSERT_EQ(run.commands.run([&](const PageCaller& page) {
        answers.push_back(page.call("notification", "notify", json::object()));
        answers.push_back(
            page.call("notification", "notify", json{{"options", {{"silent", nullptr}}}}));
        answers.push_back(page.call("notification", "notify", std::vector<std::uint8_t>{1}));
        answers.push_back(page.call("notification", "is_permission_granted", json::object()));
        answers.push_back(page.call("notification", "request_permission", json::object()));
        answers.push_back(page.call("notification", "show", json::object()));
    }),
              0);
    EXPECT_EQ(answers[0].error(),
              "invalid args `options` for command `notify`: command notify missing required key "
              "options");
    EXPECT_EQ(answers[1].error(),
              "invalid args `options` for command `notify`: silent: invalid type: null, expected "
              "a boolean");
    EXPECT_EQ(answers[2].error(),
              "invalid args `options` for command `notify`: command notify expected a value for "
              "key options but the IPC call used a bytes payload");
    EXPECT_EQ(answers[3].text(), "true");
    EXPECT_EQ(answers[4].text(), "\"granted\"");
    EXPECT_FALSE(answers[5].known);
    EXPECT_TRUE(run.notifier().shown().empty());
}

}  // namespace
}  // namespace velto::testing
