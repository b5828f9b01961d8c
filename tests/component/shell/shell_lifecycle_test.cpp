// Start order, set-up failures, closing windows, Quit and the exit order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "shell/loop/launch_environment.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"
#include "shell/windows/window_from_settings.hpp"
#include "shell_fixture.hpp"
#include "support/fatal_error.hpp"

namespace velto {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Probe;
using testing::ShellRun;

// Builds a plug-in that records its own setup. Its page script is a comment holding its name. Its
// setup appends the name and the settings it was given to the caller's vectors, then fails with
// `failure` when one is set. Both vectors are captured by reference, so they must outlive the run.
PluginInstance setup_recorder(std::string name, std::vector<std::string>& log,
                              std::vector<nlohmann::json>& settings_seen,
                              std::optional<std::string> failure = std::nullopt) {
    auto builder = new_plugin_builder(name);
    builder.page_script("/* " + name + " */");
    builder.setup(
        [name, &log, &settings_seen, failure](const nlohmann::json& settings, ShellHandle) {
            log.push_back(name);
            settings_seen.push_back(settings);
            if (failure) {
                return std::expected<void, std::string>(std::unexpected(*failure));
            }
            return std::expected<void, std::string>();
        });
    return *finish_plugin(std::move(builder));
}

TEST(ShellStart, SetsPluginsUpInRegistrationOrderWithTheirSettings) {
    ShellRun run;
    std::vector<std::string> log;
    std::vector<nlohmann::json> settings;
    Probe probe;
    // Closing the window titled "Quillmere" from ready ends the run with status 0. The probe is
    // added last, so this runs after both recorders were set up.
    probe.on_ready = [&](ShellHandle) { run.platform.click_close(run.window_id("Quillmere")); };
    // Only "updater" gets settings. "shell" has none and receives a default-constructed json,
    // which is null.
    run.inputs.plugin_settings["updater"] = {{"active", true}};
    run.add(setup_recorder("updater", log, settings));
    run.add(setup_recorder("shell", log, settings));
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(log, ElementsAre("updater", "shell"));
    EXPECT_THAT(settings, ElementsAre(nlohmann::json{{"active", true}}, nlohmann::json()));
    // Page scripts follow the registry: registered plug-ins first, in registration order.
    const auto& scripts = run.platform.webviews().at(0)->description.user_scripts;
    // Both scripts are searched for by their comment text. Comparing the two iterators then checks
    // their order within the same vector.
    const auto updater = std::ranges::find_if(
        scripts, [](const std::string& s) { return s.find("/* updater */") != s.npos; });
    const auto shell = std::ranges::find_if(
        scripts, [](const std::string& s) { return s.find("/* shell */") != s.npos; });
    ASSERT_NE(updater, scripts.end());
    ASSERT_NE(shell, scripts.end());
    EXPECT_LT(updater, shell);
    EXPECT_EQ(*updater, "(function () { /* updater */ })();");
}

TEST(ShellStart, OpensTheDeclaredMainWindowWithItsWebViewOnReady) {
    ShellRun run;
    // A 1×1 icon with four RGBA bytes. The about panel must carry exactly these bytes.
    run.inputs.default_window_icon = platform::WindowIconPixels{1, 1, {1, 2, 3, 4}};
    Probe probe;
    std::vector<std::string> labels;
    probe.on_ready = [&](ShellHandle shell) {
        labels = shell.window_labels();
        run.platform.click_close(run.window_id("Quillmere"));
    };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(labels, ElementsAre("main"));
    ASSERT_EQ(run.platform.windows().size(), 1u);
    const auto& window = *run.platform.windows().front();
    EXPECT_EQ(window.title, "Quillmere");
    EXPECT_EQ(window.inner_size, (platform::PhysicalSize{1600, 900}));
    ASSERT_EQ(run.platform.webviews().size(), 1u);
    const auto& webview = *run.platform.webviews().front();
    EXPECT_EQ(webview.url, "https://app.quillmere.com/");
    EXPECT_TRUE(webview.description.schemes.contains("velto"));
    EXPECT_TRUE(webview.description.schemes.contains("ipc"));
    // Exactly two schemes are registered: "velto" and "ipc".
    EXPECT_EQ(webview.description.schemes.size(), 2u);
    // The default menu with the product name, and the about panel's text and logo.
    ASSERT_TRUE(run.platform.installed_menu());
    // Six top-level submenus, the first titled with the product name.
    EXPECT_EQ(run.platform.installed_menu()->submenus.size(), 6u);
    EXPECT_EQ(run.platform.installed_menu()->submenus.front().title, "Quillmere");
    EXPECT_EQ(run.platform.about()->version, "3.1.54");
    ASSERT_TRUE(run.platform.about()->icon);
    EXPECT_EQ(run.platform.about()->icon->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(ShellStart, PutsTheLaunchStateIntoTheStore) {
    ShellRun run;
    Probe probe;
    bool all_there = false;
    probe.on_ready = [&](ShellHandle shell) {
        // At ready the store must hold a LaunchEnvironment with at least one argument and a
        // ParkedChannelData. The quit(0) then ends the run without closing any window.
        const auto environment = shell.state().get<LaunchEnvironment>();
        all_there = environment && !environment->arguments.empty() &&
                    shell.state().get<ParkedChannelData>();
        shell.quit(0);
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 0);
    EXPECT_TRUE(all_there);
}

// A failing setup makes run() return an error instead of a status. The message holds both the
// plug-in's name and its own message. Plug-ins after it are never set up, no window opens and the
// loop never ends.
TEST(ShellStart, AFailingSetUpStopsTheStartAndNamesThePlugin) {
    ShellRun run;
    std::vector<std::string> log;
    std::vector<nlohmann::json> settings;
    run.add(setup_recorder("updater", log, settings, "invalid type: expected an object"));
    run.add(setup_recorder("shell", log, settings));

    const auto outcome = run.run();
    ASSERT_FALSE(outcome);
    EXPECT_THAT(outcome.error().message, HasSubstr("updater"));
    EXPECT_THAT(outcome.error().message, HasSubstr("invalid type: expected an object"));
    EXPECT_THAT(log, ElementsAre("updater"));  // the ones after it are not set up
    EXPECT_TRUE(run.platform.windows().empty());
    EXPECT_FALSE(run.platform.loop().ended());  // the loop never started
}

// A menu that cannot be installed is also reported through the returned error, and no window
// opens.
TEST(ShellStart, AMenuThatCannotBeInstalledIsAnErrorOfTheStart) {
    ShellRun run;
    run.platform.fail_menu_installation("no menu bar");
    const auto outcome = run.run();
    ASSERT_FALSE(outcome);
    EXPECT_THAT(outcome.error().message, HasSubstr("no menu bar"));
    EXPECT_TRUE(run.platform.windows().empty());
}

// Unlike a failing setup or menu, a web view that cannot be created at ready throws FatalError.
// Its message is prefixed "Failed to setup app: ", and the loop has ended by the time it is
// thrown.
TEST(ShellStart, AWindowThatCannotBeCreatedAtReadyIsFatal) {
    ShellRun run;
    run.platform.fail_webview_creation("no web process");
    try {
        (void)run.run();
        FAIL() << "expected a fatal error";
    } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Failed to setup app: no web process");
    }
    EXPECT_TRUE(run.platform.loop().ended());
}

TEST(ShellStart, RefusesToRunOffTheMainThread) {
    std::string message;
    // The ShellRun is built and run inside the other thread. If nothing is thrown, `message` stays
    // empty and the expectation fails.
    std::thread other([&] {
        ShellRun run;
        try {
            (void)run.run();
        } catch (const FatalError& error) {
            message = error.what();
        }
    });
    other.join();
    EXPECT_EQ(message, "On macOS, `EventLoop` must be created on the main thread!");
}

TEST(ShellClose, ClosingTheOnlyWindowExitsWithStatusZero) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle) { run.platform.click_close(run.window_id("Quillmere")); };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    // Closing the last window gives this order: close request, destruction, exit request, exit.
    // The window is destroyed and its web view released.
    EXPECT_THAT(probe.events, ElementsAre("ready", "close-requested:main", "destroyed:main",
                                          "exit-requested", "exit"));
    EXPECT_TRUE(run.platform.windows().front()->destroyed);
    EXPECT_TRUE(run.platform.webviews().front()->released);
}

TEST(ShellClose, ASecondWindowKeepsTheProcessAliveUntilItClosesToo) {
    ShellRun run;
    Probe probe;
    std::vector<std::string> labels_after_first_close;
    probe.on_ready = [&](ShellHandle shell) {
        // A second window labelled "meeting-1" and titled "Meeting". The second argument,
        // std::nullopt, is passed as is.
        auto request = window_request_from_settings(
            testing::window_settings("meeting-1", "https://app.quillmere.com/meetingroom/1",
                                     "Meeting"),
            std::nullopt);
        ASSERT_TRUE(shell.create_window(std::move(request)));
        run.platform.click_close(run.window_id("Quillmere"));
    };
    probe.on_event = [&](ShellHandle shell, const LoopEvent& event) {
        // on_event sees every loop event. The second window is closed only once "main" is
        // destroyed, so the two closes happen one after the other, and the labels read then hold
        // only "meeting-1".
        const auto* destroyed = std::get_if<WindowDestroyedEvent>(&event);
        if (destroyed && destroyed->label == "main") {
            labels_after_first_close = shell.window_labels();
            run.platform.click_close(run.window_id("Meeting"));
        }
    };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(labels_after_first_close, ElementsAre("meeting-1"));
    EXPECT_THAT(probe.events, ElementsAre("ready", "close-requested:main", "destroyed:main",
                                          "close-requested:meeting-1", "destroyed:meeting-1",
                                          "exit-requested", "exit"));
}

TEST(ShellClose, AHookThatPreventsTheExitKeepsTheLoopRunning) {
    ShellRun run;
    Probe probe;
    int requests = 0;
    probe.on_ready = [&](ShellHandle) { run.platform.click_close(run.window_id("Quillmere")); };
    probe.on_event = [&](ShellHandle shell, const LoopEvent& event) {
        if (const auto* request = std::get_if<ExitRequestedEvent>(&event)) {
            // Only the first exit request is prevented, and it is replaced by a request for status
            // 7. The second request goes through, so run returns 7 and requests ends at 2.
            if (++requests == 1) {
                request->prevent_exit();
                shell.request_exit(7);
            }
        }
    };
    run.add(probe.plugin());
    ASSERT_EQ(run.run(), 7);
    EXPECT_EQ(requests, 2);
}

TEST(ShellQuit, QuitEndsWithStatusZeroWithoutAnExitRequest) {
    ShellRun run;
    Probe probe;
    // The Quit menu action skips the exit request: the probe sees only ready and exit.
    probe.on_ready = [&](ShellHandle) { run.platform.choose_menu(platform::MenuAction::quit); };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(probe.events, ElementsAre("ready", "exit"));
}

// Logs "released <name>" when destroyed. The log therefore shows when a handle table drops what
// may be the object's last reference. The log is held by reference.
struct Tracked {
    explicit Tracked(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    ~Tracked() { log_.push_back("released " + name_); }
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(ShellExit, HooksSeeTheExitEventBeforeTheHandleTablesAreEmptied) {
    ShellRun run;
    Probe probe;
    std::vector<std::string> log;
    probe.on_ready = [&](ShellHandle shell) {
        // The test keeps no copy of the three shared pointers. The expected log shows the exit
        // event first, then the releases in the order global, window, web view.
        shell.global_handles().add(std::make_shared<Tracked>(log, "global"));
        shell.window_handles("main")->add(std::make_shared<Tracked>(log, "window"));
        shell.webview_handles("main")->add(std::make_shared<Tracked>(log, "webview"));
        run.platform.choose_menu(platform::MenuAction::quit);
    };
    probe.on_event = [&](ShellHandle, const LoopEvent& event) {
        if (std::holds_alternative<ExitEvent>(event)) {
            log.push_back("exit event");
        }
    };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(
        log, ElementsAre("exit event", "released global", "released window", "released webview"));
}

// Spawns a task that does nothing; true when the runtime refused it: the task was gone, unrun,
// by the time spawn returned.
bool spawn_was_refused(ShellHandle shell) {
    // Shared between the caller and the spawned closure. `ran` is set if the task body runs, and
    // `gone` when the Witness holding the Fate is destroyed. Both are atomic because the task may
    // run on another thread.
    struct Fate {
        std::atomic<bool> ran = false;
        std::atomic<bool> gone = false;
    };
    struct Witness {
        explicit Witness(std::shared_ptr<Fate> watched) : fate(std::move(watched)) {}
        // A moved-from Witness holds a null pointer, so its destructor does nothing. Only
        // destroying the instance that still holds the Fate sets `gone`.
        Witness(Witness&&) = default;
        ~Witness() {
            if (fate) {
                fate->gone = true;
            }
        }
        std::shared_ptr<Fate> fate;
    };
    auto fate = std::make_shared<Fate>();
    shell.spawn([witness = Witness(fate)] { witness.fate->ran = true; });
    // True only if the closure was destroyed unrun before spawn returned. A task that is still
    // queued, or that ran, gives false.
    return fate->gone && !fate->ran;
}

// A command still running at quit spawns on through the teardown: the runtime refuses its
// tasks from then on, and the exit keeps its status. The stop's drop of the queue may look like
// one refusal; the second is the stopped runtime's own.
TEST(ShellExit, ACommandThatSpawnsAfterQuitIsRefusedAndTheExitKeepsItsStatus) {
    ShellRun run;
    bool refused_in_teardown = false;
    auto lingering = new_plugin_builder("lingering");
    // The command's task quits with status 3. It then tries spawning until two refusals are seen,
    // sleeping 1 ms between tries and giving up after 10 s.
    lingering.command_handler([&](Invocation& invocation) {
        invocation.shell.spawn([&, shell = invocation.shell] {
            shell.quit(3);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int refusals = 0;
            while (refusals < 2 && std::chrono::steady_clock::now() < give_up) {
                refusals += spawn_was_refused(shell) ? 1 : 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Written from the task's thread and read only after run returns.
            refused_in_teardown = refusals == 2;
        });
        // Returning true makes dispatch_to_plugin report the invocation as taken.
        return true;
    });
    run.add(*finish_plugin(std::move(lingering)));
    Probe probe;
    probe.on_ready = [&](ShellHandle shell) {
        // Invokes the command "linger" with an empty object as arguments, from the "main" window,
        // with a default responder.
        auto invocation = testing::invocation_for(shell, "linger", nlohmann::json::object(), "main",
                                                  CommandResponder());
        ASSERT_EQ(shell.dispatch_to_plugin("lingering", invocation), DispatchOutcome::taken);
    };
    run.add(probe.plugin());

    // The status passed to quit(3) survives the teardown.
    ASSERT_EQ(run.run(), 3);
    EXPECT_TRUE(refused_in_teardown) << "the command ended before the teardown";
}

TEST(ShellMenu, MenuItemsActOnTheWindowTheyWereChosenIn) {
    ShellRun run;
    Probe probe;
    probe.on_ready = [&](ShellHandle) {
        // All four actions name the main window's id. Copy reaches its web view as an editing
        // command, zoom maximizes it, about shows the panel once, and close_window destroys the
        // window, which ends the run with 0.
        const auto id = run.window_id("Quillmere");
        run.platform.choose_menu(platform::MenuAction::copy, id);
        run.platform.choose_menu(platform::MenuAction::zoom, id);
        run.platform.choose_menu(platform::MenuAction::about, id);
        run.platform.choose_menu(platform::MenuAction::close_window, id);
    };
    run.add(probe.plugin());

    ASSERT_EQ(run.run(), 0);
    EXPECT_THAT(run.platform.webviews().front()->editing_commands,
                ElementsAre(platform::EditingCommand::copy));
    EXPECT_TRUE(run.platform.windows().front()->maximized);
    EXPECT_EQ(run.platform.about_shown(), 1);
    EXPECT_TRUE(run.platform.windows().front()->destroyed);
}

}  // namespace
}  // namespace velto
