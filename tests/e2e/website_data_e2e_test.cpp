// The main window's cookies and local storage are there again after a restart, in folders
// only their owner can open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app_process.hpp"
#include "test_folder.hpp"
#include "test_page_server.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using namespace std::chrono_literals;

// Reports what the page found, then stores a persistent cookie and a local-storage entry.
constexpr const char* kPage = R"(<!doctype html><title>data</title><script>
const found = 'storage=' + localStorage.getItem('kept') + ';cookie=' + document.cookie;
localStorage.setItem('kept', 'yes');
document.cookie = 'kept=yes; max-age=86400; path=/';
fetch('/report?' + encodeURIComponent(found));
</script>)";

std::optional<std::string> one_launch(XDisplay& display, test::TestPageServer& server,
                                      const std::filesystem::path& home) {
    AppProcess app(QUILLMERE_E2E_APP, {server.url()},
                   {{"XDG_DATA_HOME", (home / "data").string()},
                    {"XDG_CACHE_HOME", (home / "cache").string()}});
    const auto window = display.wait_for_window(app.pid(), "Quillmere", 60s);
    if (!window) {
        return std::nullopt;
    }
    // Closed as soon as the page has stored its data: nothing may be lost on the way out.
    auto report = server.next_report(60s);
    display.request_close(window->id);
    EXPECT_EQ(app.wait(60s), 0);
    return report;
}

TEST(WebsiteData, CookiesAndLocalStorageOfTheMainWindowSurviveARestart) {
    const auto home =
        std::filesystem::temp_directory_path() / ("quillmere-e2e-data-" + std::to_string(getpid()));
    remove_test_folder(home);
    XDisplay display;
    test::TestPageServer server(kPage);

    EXPECT_EQ(one_launch(display, server, home), "storage=null;cookie=");
    EXPECT_EQ(one_launch(display, server, home), "storage=yes;cookie=kept=yes");
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "com.quillmere.org" / "cookies.sqlite"));
    remove_test_folder(home);
}

std::filesystem::perms mode_of(const std::filesystem::path& folder) {
    return std::filesystem::status(folder).permissions();
}

TEST(WebsiteData, BothFoldersAreTheOwnersAloneAndAnEarlierOpenOneIsTightenedNeverLoosened) {
    using enum std::filesystem::perms;
    const auto home = std::filesystem::temp_directory_path() /
                      ("quillmere-e2e-data-modes-" + std::to_string(getpid()));
    remove_test_folder(home);
    const auto data = home / "data" / "com.quillmere.org";
    const auto cache = home / "cache" / "com.quillmere.org";
    XDisplay display;
    test::TestPageServer server(kPage);

    ASSERT_TRUE(one_launch(display, server, home));
    EXPECT_EQ(mode_of(data), owner_all);
    EXPECT_EQ(mode_of(cache), owner_all);

    // As an earlier version left them (with the umask), and as a user may have shut one.
    std::filesystem::permissions(data,
                                 owner_all | group_read | group_exec | others_read | others_exec);
    std::filesystem::permissions(cache, owner_read | owner_exec);
    ASSERT_TRUE(one_launch(display, server, home));
    EXPECT_EQ(mode_of(data), owner_all);
    EXPECT_EQ(mode_of(cache), owner_read | owner_exec);
    remove_test_folder(home);
}

}  // namespace
}  // namespace velto::e2e
