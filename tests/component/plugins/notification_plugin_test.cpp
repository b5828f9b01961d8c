// The notification plug-in's commands as a page's requests reach it, on the headless desktop.
#include <gtest/gtest.h>

#include <string>

#include "context/build_application_context.hpp"
#include "plugins/notification/notification_plugin.hpp"
#include "window_commands/window_commands_fixture.hpp"

namespace velto::testing {
namespace {

using json = nlohmann::json;

// The shell with the built-in context and the notification plug-in.
struct NotificationsRun {
    // The context and the plug-in must be in the run's inputs before run() starts the shell.
    NotificationsRun() {
        commands.shell_run().inputs.context = std::make_shared<const quillmere::ApplicationContext>(
            quillmere::build_application_context());
        commands.shell_run().add(init_notification_plugin());
    }

    // Polls the recording notifier every 10 ms for up to 5 s and returns what was shown by then,
    // which may be fewer than count. Callers check the size themselves.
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

// One notify has only a title and one only a body, and both answer null. The notifier counts a
// single desktop entry lookup for both, so the entry found first is reused, and each notification
// carries it along with the name "Quillmere".
TEST(NotificationPlugin, NotifyAnswersNullAndAttributesEveryNotificationToTheEntryFoundOnce) {
    NotificationsRun run;
    run.notifier().install_desktop_entry("com.quillmere.org");
    std::vector<Answer> answers;
    std::vector<platform::DesktopNotification> shown;
    ASSERT_EQ(run.commands.run([&](const PageCaller& page) {
        answers.push_back(page.call("notification", "notify", json{{"options", {{"title", "A"}}}}));
        answers.push_back(page.call("notification", "notify", json{{"options", {{"body", "B"}}}}));
        // The answers can come before the notifications are shown, so the wait stays inside the
        // run.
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

// Each argument error names the options key and where parsing failed: a missing key, a null where
// silent needs a boolean, and a bytes payload where JSON was needed. The permission commands
// answer fixed values, and nothing reaches the desktop.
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

// Notify arguments titled with the number, so the order shown can be read back as text.
json titled(std::size_t number) {
    return json{{"options", {{"title", std::to_string(number)}}}};
}

// The desktop hangs on the first of a burst: the burst and a window command are answered
// while it hangs, and once it is back, the first and the newest of the bound are shown.
TEST(NotificationPlugin, ABurstWhileTheDesktopHangsHoldsNoWorker) {
    constexpr std::size_t kBurst = 1000;
    // How many of the notifications sent during the hang are expected to be shown after it,
    // counted from the newest.
    constexpr std::size_t kBacklog = 64;
    NotificationsRun run;
    // Holds shows at the desktop until release_shows; held_shows counts the ones being held.
    run.notifier().hold_shows();
    std::vector<Answer> answers;
    Answer title;
    int hanging_at_title = -1;
    std::vector<platform::DesktopNotification> shown;
    ASSERT_EQ(run.commands.run([&](const PageCaller& page) {
        answers.push_back(page.call("notification", "notify", titled(0)));
        // The first is with the desktop, which hangs, before the rest come.
        while (run.notifier().held_shows() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // These 999 come while notification 0 is held at the desktop.
        for (std::size_t i = 1; i < kBurst; ++i) {
            answers.push_back(page.call("notification", "notify", titled(i)));
        }
        page.window("set_title", {{"value", "During"}});
        title = page.window("title");
        // Still 1 here: only notification 0 hangs, and the 999 answers and the window command all
        // came meanwhile.
        hanging_at_title = run.notifier().held_shows();
        run.notifier().release_shows();
        // About 6.5 s at one every 0.1 s; the loop is kept busy meanwhile, as it ends when
        // it has nothing to do for too long.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // 65 shown are needed: notification 0 plus the 64 kept.
        while (run.notifier().shown().size() < kBacklog + 1 &&
               std::chrono::steady_clock::now() < deadline) {
            page.settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        shown = run.notifier().shown();
    }),
              0);
    ASSERT_EQ(answers.size(), kBurst);
    for (const auto& answer : answers) {
        EXPECT_EQ(answer.text(), "null");
    }
    EXPECT_EQ(title.text(), "\"During\"");
    // Answered while the first notification still hung.
    EXPECT_EQ(hanging_at_title, 1);
    std::vector<std::string> titles;
    for (const auto& notification : shown) {
        titles.push_back(notification.title);
    }
    // Worked: 1000 - 64 = 936, so the expected titles are "0" and then "936" to "999". Titles "1"
    // to "935" are not shown.
    std::vector<std::string> expected{"0"};
    for (std::size_t i = kBurst - kBacklog; i < kBurst; ++i) {
        expected.push_back(std::to_string(i));
    }
    EXPECT_EQ(titles, expected);
}

}  // namespace
}  // namespace velto::testing
