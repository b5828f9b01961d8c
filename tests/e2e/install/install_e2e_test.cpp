// scripts/install as a user runs it, into a home of the test's own whose name needs every
// kind of quoting an Exec line has: GIO finds the entry by the application's id, its icon
// resolves in the theme, the program started from it shows a window of the entry's class and
// goes by its own name, the badge and the notifications name the entry, and --uninstall leaves
// the home as it was.
#include <gio/gdesktopappinfo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "bus_monitor.hpp"
#include "notification_server.hpp"
#include "platform/gtk/g_owned.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "tree_listing.hpp"
#include "wait_until.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::gtk::adopt;
using platform::gtk::GOwned;
using platform::gtk::into;

constexpr const char* kId = "com.quillmere.org";

std::optional<int> run(const std::string& program, const std::vector<std::string>& arguments,
                       const std::map<std::string, std::string>& environment = {}) {
    AppProcess process(program, arguments, environment);
    return process.wait(120s);
}

std::optional<int> install(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment = {}) {
    return run(INSTALL_SCRIPT, arguments, environment);
}

// The processes `pgrep -x` finds by that name.
std::vector<pid_t> pgrep_exactly(const std::string& name) {
    std::vector<pid_t> found;
    FILE* listed = popen(("pgrep -x " + name).c_str(), "r");
    if (listed == nullptr) {
        return found;
    }
    for (int pid = 0; std::fscanf(listed, "%d", &pid) == 1;) {
        found.push_back(pid);
    }
    pclose(listed);
    return found;
}

// One home for the process: GLib reads HOME once, before the first lookup.
class InstallE2e : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        top_ = fs::temp_directory_path() / ("quillmere-install-e2e-" + std::to_string(getpid()));
        home_ = top_ / R"(home of "Q" $HOME `tick` \back 'quoted')";
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    static void TearDownTestSuite() { remove_test_folder(top_); }

    // What the programs write stays outside the home, whose listing the test compares.
    static std::map<std::string, std::string> outside_home() {
        return {{"XDG_DATA_HOME", (top_ / "run-data").string()},
                {"XDG_CACHE_HOME", (top_ / "run-cache").string()}};
    }

    static fs::path top_;
    static fs::path home_;
};

fs::path InstallE2e::top_;
fs::path InstallE2e::home_;

// The installed entry as GIO reads it, with the program launched from it.
struct LaunchedFromEntry {
    std::unique_ptr<AppProcess> process;
    std::string error;
};

LaunchedFromEntry launch(GDesktopAppInfo* entry, const std::map<std::string, std::string>& env) {
    const auto context = adopt(g_app_launch_context_new());
    for (const auto& [name, value] : env) {
        g_app_launch_context_setenv(context.get(), name.c_str(), value.c_str());
    }
    GPid pid = 0;
    GOwned<GError> failure;
    const auto keep_pid = [](GDesktopAppInfo*, GPid child, gpointer data) {
        *static_cast<GPid*>(data) = child;
    };
    // A group of its own, which ends with it: the engine's processes it starts are in it.
    const auto own_group = [](gpointer) { setpgid(0, 0); };
    const bool launched = g_desktop_app_info_launch_uris_as_manager(
        entry, nullptr, context.get(), G_SPAWN_DO_NOT_REAP_CHILD, own_group, nullptr, keep_pid,
        &pid, into(failure));
    if (!launched || pid <= 0) {
        return {nullptr, failure ? failure->message : "no process"};
    }
    return {std::make_unique<AppProcess>(pid), ""};
}

TEST_F(InstallE2e, TheInstalledEntryStartsTheClientAndUninstallLeavesTheHomeAsItWas) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    // A user's own entry beside ours, and website data of earlier runs: neither is the install's.
    const auto data = home_ / ".local" / "share";
    fs::create_directories(data / "applications");
    write_whole_file(data / "applications" / "notes.desktop",
                     "[Desktop Entry]\nType=Application\nName=Notes\nExec=/bin/true\n");
    fs::create_directories(data / kId);
    write_whole_file(data / kId / "cookies.sqlite", "cookies");
    const auto before = listing_of(home_);

    ASSERT_EQ(install({"--program", QUILLMERE_PROGRAM}), 0);
    const auto tree = home_ / "Applications" / "Quillmere.app";
    const auto entry_file = data / "applications" / (std::string(kId) + ".desktop");
    EXPECT_EQ(read_file(tree / "quillmere"), read_file(QUILLMERE_PROGRAM));
    EXPECT_EQ(run(DESKTOP_FILE_VALIDATE, {entry_file.string()}), 0);

    const auto entry = adopt(g_desktop_app_info_new((std::string(kId) + ".desktop").c_str()));
    ASSERT_NE(entry, nullptr) << "GIO does not find the entry by its id";
    EXPECT_EQ(fs::path(g_desktop_app_info_get_filename(entry.get())), entry_file);
    const std::string entry_id = g_app_info_get_id(G_APP_INFO(entry.get()));

    auto* icon = g_app_info_get_icon(G_APP_INFO(entry.get()));
    ASSERT_TRUE(G_IS_THEMED_ICON(icon));
    const std::string icon_name = g_themed_icon_get_names(G_THEMED_ICON(icon))[0];
    EXPECT_EQ(icon_name, kId);
    const auto theme = adopt(gtk_icon_theme_new());
    const struct {
        int size;
        int scale;
        const char* folder;
    } sizes[] = {{32, 1, "32x32"}, {128, 1, "128x128"}, {128, 2, "128x128@2"}};
    for (const auto& [size, scale, folder] : sizes) {
        const auto found = adopt(gtk_icon_theme_lookup_icon_for_scale(
            theme.get(), icon_name.c_str(), size, scale, GTK_ICON_LOOKUP_FORCE_SIZE));
        ASSERT_NE(found, nullptr) << folder;
        EXPECT_EQ(fs::path(gtk_icon_info_get_filename(found.get())),
                  data / "icons" / "hicolor" / folder / "apps" / (icon_name + ".png"));
    }

    // The entry's Exec, read by GIO, names the installed program; its window the entry's class.
    const char* wm_class = g_desktop_app_info_get_startup_wm_class(entry.get());
    ASSERT_NE(wm_class, nullptr);
    {
        const auto launched = launch(entry.get(), outside_home());
        ASSERT_NE(launched.process, nullptr) << launched.error;
        const auto pid = launched.process->pid();
        XDisplay x;
        std::optional<XWindowInfo> shown;
        ASSERT_TRUE(wait_until(
            [&] {
                for (const auto& window : x.windows_of(pid)) {
                    if (window.mapped) {
                        shown = window;
                    }
                }
                return shown.has_value();
            },
            60s))
            << "the program showed no window";
        const auto shown_class = x.window_class(shown->id);
        EXPECT_EQ(shown_class.name, wm_class);
        EXPECT_EQ(shown_class.instance, kId);
        // GIO starts it through a launcher of its own that has run the program by now.
        const auto proc = fs::path("/proc") / std::to_string(pid);
        EXPECT_EQ(fs::read_symlink(proc / "exe"), tree / "quillmere");
        // The system knows the process by the program's name, as ps shows it and pgrep finds it.
        EXPECT_EQ(read_file(proc / "comm"), "quillmere\n");
        EXPECT_THAT(pgrep_exactly("quillmere"), ::testing::Contains(pid));
    }

    // The badge and the notifications of a client on the same desktop name that entry.
    {
        const auto log = top_ / "bus.log";
        const auto monitor = monitor_launcher_entry(log);
        ASSERT_TRUE(wait_until(
            [&] { return read_file(log).find("NameAcquired") != std::string::npos; }, 30s));
        fs::create_directories(top_ / "badge");
        const AppProcess app(WINDOWS_E2E_APP, {(top_ / "badge").string(), "badge_signals.html"},
                             outside_home());
        const auto published = "string \"application://" + entry_id + "\"";
        EXPECT_TRUE(
            wait_until([&] { return read_file(log).find(published) != std::string::npos; }, 60s))
            << read_file(log);
    }
    {
        NotificationServer server;
        auto environment = outside_home();
        const char* system_dirs = std::getenv("XDG_DATA_DIRS");
        // The notifier finds the installed entry where GIO looks, its data home left elsewhere.
        environment["XDG_DATA_DIRS"] =
            data.string() + ":" + (system_dirs ? system_dirs : "/usr/local/share:/usr/share");
        fs::create_directories(top_ / "notifications");
        const AppProcess app(NOTIFICATIONS_E2E_APP,
                             {(top_ / "notifications").string(), "quiet.html"}, environment);
        const auto received = server.wait_for(1, 60s);
        ASSERT_FALSE(received.empty()) << "no notification came";
        EXPECT_EQ(received.front().hints.at("desktop-entry") + ".desktop", entry_id);
    }

    // Again with another program, then an update that replaces the tree with more in it.
    const auto installed = listing_of(home_);
    ASSERT_EQ(install({"--program", WINDOWS_E2E_APP}), 0);
    EXPECT_EQ(read_file(tree / "quillmere"), read_file(WINDOWS_E2E_APP));
    auto again = listing_of(home_);
    again.erase("Applications/Quillmere.app/quillmere");
    auto first = installed;
    first.erase("Applications/Quillmere.app/quillmere");
    EXPECT_EQ(again, first) << "a second install changed more than the program";
    fs::rename(tree, top_ / "replaced.app");
    fs::create_directories(tree / "resources");
    fs::copy_file(QUILLMERE_PROGRAM, tree / "quillmere");
    write_whole_file(tree / "resources" / "carried", "an update's file");
    EXPECT_EQ(run(DESKTOP_FILE_VALIDATE, {entry_file.string()}), 0);

    ASSERT_EQ(install({"--uninstall"}), 0);
    EXPECT_EQ(listing_of(home_), before);
}

// A tree the install did not make (a release archive unpacked there) loses only the program,
// and nothing installed is an uninstall with nothing to do.
TEST_F(InstallE2e, UninstallKeepsWhatItDidNotPut) {
    const auto home = top_ / "unpacked";
    const auto tree = home / "Applications" / "Quillmere.app";
    fs::create_directories(tree / "resources");
    write_whole_file(tree / "resources" / "carried", "the archive's file");
    write_whole_file(tree / "quillmere", "the archive's program");
    const std::map<std::string, std::string> environment{
        {"HOME", home.string()}, {"XDG_DATA_HOME", (home / "data").string()}};
    auto before = listing_of(home);

    ASSERT_EQ(install({"--program", QUILLMERE_PROGRAM}, environment), 0);
    EXPECT_EQ(read_file(tree / "quillmere"), read_file(QUILLMERE_PROGRAM));
    ASSERT_EQ(install({"--uninstall"}, environment), 0);
    before.erase("Applications/Quillmere.app/quillmere");
    EXPECT_EQ(listing_of(home), before);
    EXPECT_EQ(install({"--uninstall"}, environment), 0);
    EXPECT_EQ(listing_of(home), before);
}

// GIO never finds a program whose path holds a % (written %% in Exec), and an entry is lines of
// UTF-8: such a home gets nothing rather than an entry that does not start the client.
TEST_F(InstallE2e, RefusesAHomeNoEntryCanName) {
    for (const std::string name : {"100%", "two\nlines", "latin-1 \xe9"}) {
        const auto home = top_ / "refused" / name;
        fs::create_directories(home);
        const std::map<std::string, std::string> environment{{"HOME", home.string()}};
        EXPECT_NE(install({"--program", QUILLMERE_PROGRAM}, environment), 0) << name;
        EXPECT_TRUE(fs::is_empty(home)) << name;
    }
}

}  // namespace
}  // namespace velto::e2e
