// Downloads that pages start on their own, as the client meets them on https: from a frame of
// another origin inside the service's page, and from a foreign top page. The user's download
// folder holds files of the same names; each download must go through the save dialog, which
// shows in the program itself (no portal runs here).
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app_process.hpp"
#include "port_lock.hpp"
#include "test_authority.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_http_server.hpp"
#include "wait_until.hpp"
#include "x_display.hpp"

namespace velto::e2e {
namespace {

using test::TestAuthority;
using test::TestHttpServer;
using test::TestReply;
using test::TestRequest;
using namespace std::chrono_literals;

constexpr const char* kHost = "localhost";
constexpr const char* kDialogTitle = "Save File";
constexpr const char* kPlanted = "written by the page";

// A page that clicks a download link for each name, the first at once and each further one
// 3 s after the one before; link i fetches /file/i, and the page tells /clicked/i it clicked.
std::string downloading_page(const std::vector<std::string>& names) {
    std::string page = "<!doctype html><title>downloads</title>";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto id = std::to_string(i + 1);
        page += "<a id=link" + id + " download='" + names[i] + "' href='/file/" + id + "'></a>";
        page += "<script>setTimeout(() => { document.getElementById('link" + id +
                "').click(); fetch('/clicked/" + id + "') }, " + std::to_string(i * 3000) +
                ")</script>";
    }
    return page;
}

// A page that asks for a download every 300 ms without the user, and tells its server each time.
std::string asking_page(const std::string& name, const std::string& inside = "") {
    return "<!doctype html><title>asking</title><a id=link download='" + name +
           "' href='/file/1'></a>" + inside +
           "<script>setInterval(() => { fetch('/asked', {cache: 'no-store'});"
           " document.getElementById('link').click() }, 300)</script>";
}

TestReply html(std::string body) {
    return TestReply{.headers = {{"Content-Type", "text/html"}}, .body = std::move(body)};
}

TestReply planted_file() {
    return TestReply{.headers = {{"Content-Type", "application/octet-stream"}}, .body = kPlanted};
}

class Downloads : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(downloads_);
        std::filesystem::create_directories(home_ / "config");
        // Where GLib looks for the user's download folder.
        std::ofstream(home_ / "config" / "user-dirs.dirs")
            << "XDG_DOWNLOAD_DIR=\"" << downloads_.string() << "\"\n";
        for (const auto& [name, text] : users_files_) {
            std::ofstream(downloads_ / name) << text;
        }
    }
    void TearDown() override { remove_test_folder(home_); }

    std::unique_ptr<AppProcess> start_client(const std::string& address) {
        const auto certificate = home_ / "certificate.pem";
        std::ofstream(certificate) << authority_.certificate_pem;
        return std::make_unique<AppProcess>(
            REMOTE_E2E_APP, std::vector<std::string>{address, certificate.string()},
            std::map<std::string, std::string>{{"HOME", home_.string()},
                                               {"XDG_CONFIG_HOME", (home_ / "config").string()},
                                               {"XDG_DATA_HOME", (home_ / "data").string()},
                                               {"XDG_CACHE_HOME", (home_ / "cache").string()}});
    }

    std::vector<XWindowInfo> dialogs_of(const AppProcess& client) {
        std::vector<XWindowInfo> dialogs;
        for (const auto& window : display_.windows_of(client.pid())) {
            if (window.mapped && window.title == kDialogTitle) {
                dialogs.push_back(window);
            }
        }
        return dialogs;
    }

    // The dialog once it shows; none when it does not within a minute, or the folder changes
    // first (the engine saving unasked).
    std::optional<XWindowInfo> wait_for_dialog(const AppProcess& client) {
        std::optional<XWindowInfo> dialog;
        wait_until(
            [&] {
                const auto dialogs = dialogs_of(client);
                if (!dialogs.empty()) {
                    dialog = dialogs.front();
                }
                return dialog || folder_changed();
            },
            60s);
        return dialog;
    }

    // Whether the folder holds anything but the user's files as they were.
    bool folder_changed() const {
        std::set<std::string> names;
        for (const auto& [name, text] : users_files_) {
            if (read_file(downloads_ / name) != text) {
                return true;
            }
            names.insert(name);
        }
        return folder_names() != names;
    }

    // Every name in the download folder, hidden ones too.
    std::set<std::string> folder_names() const {
        std::set<std::string> names;
        // Without throwing while the program adds and removes entries.
        std::error_code error;
        for (std::filesystem::directory_iterator entry(downloads_, error), end;
             !error && entry != end; entry.increment(error)) {
            names.insert(entry->path().filename().string());
        }
        return names;
    }

    void expect_users_files_whole() const {
        for (const auto& [name, text] : users_files_) {
            EXPECT_EQ(read_file(downloads_ / name), text) << name;
        }
    }

    // Escape on the dialog, as the user dismisses it.
    void dismiss(const XWindowInfo& dialog) {
        display_.focus(dialog.id);
        display_.press(XK_Escape);
    }

    // The client's window that is not a save dialog.
    std::optional<XWindowInfo> main_window_of(const AppProcess& client) {
        for (const auto& window : display_.windows_of(client.pid())) {
            if (window.mapped && window.title != kDialogTitle) {
                return window;
            }
        }
        return std::nullopt;
    }

    std::size_t count_of(const TestHttpServer& server, const std::string& target) const {
        return static_cast<std::size_t>(
            std::ranges::count(server.requests(), target, &TestRequest::target));
    }

    bool requested(const TestHttpServer& server, const std::string& target) const {
        for (const auto& request : server.requests()) {
            if (request.target == target) {
                return true;
            }
        }
        return false;
    }

    const std::filesystem::path home_ = std::filesystem::temp_directory_path() /
                                        ("quillmere-downloads-e2e-" + std::to_string(getpid()));
    const std::filesystem::path downloads_ = home_ / "Downloads";
    const std::map<std::string, std::string> users_files_{{"thesis.odt", "the user's thesis"},
                                                          {"report.pdf", "the user's report"}};
    const TestAuthority authority_ = TestAuthority::make();
    XDisplay display_;
};

// The frame downloads twice, the second time while the first dialog shows: that one is
// cancelled, not queued, and dismissing the first dialog saves nothing.
TEST_F(Downloads, AFrameOfAnotherOriginInTheServicesPageGetsOneDialogAndWritesNothing) {
    TestHttpServer frame_site(
        [](const TestRequest& request) {
            return request.target.starts_with("/file/")
                       ? planted_file()
                       : html(downloading_page({"thesis.odt", "report.pdf"}));
        },
        authority_);
    const std::string frame = frame_site.origin_for_host(kHost) + "/frame";
    const PortLock port_lock;
    TestHttpServer service(
        [&](const TestRequest&) {
            return html("<!doctype html><title>service</title><iframe src='" + frame +
                        "'></iframe>");
        },
        authority_, test::ListenAddress{"127.0.0.1", 3000});
    const auto client = start_client(service.origin_for_host(kHost) + "/");

    const auto dialog = wait_for_dialog(*client);
    expect_users_files_whole();
    ASSERT_TRUE(dialog) << "no save dialog showed";
    ASSERT_TRUE(wait_until([&] { return requested(frame_site, "/clicked/2"); }, 30s));
    EXPECT_FALSE(wait_until([&] { return dialogs_of(*client).size() > 1; }, 5s))
        << "a second dialog showed";
    expect_users_files_whole();

    dismiss(*dialog);
    ASSERT_TRUE(wait_until([&] { return dialogs_of(*client).empty(); }, 60s));
    // The second download does not come back once the way is free.
    EXPECT_FALSE(wait_until([&] { return !dialogs_of(*client).empty(); }, 3s));
    EXPECT_FALSE(folder_changed());
    EXPECT_TRUE(client->running());
}

// The service's page on its granted origin and a third party's frame inside it, each asking
// for a download every 300 ms.
class AskingWithoutEnd : public Downloads {
  protected:
    void SetUp() override {
        Downloads::SetUp();
        client_ = start_client(service_.origin_for_host(kHost) + "/");
    }
    void TearDown() override {
        client_.reset();
        Downloads::TearDown();
    }

    // Whether the page and the frame each asked `rounds` times more while no dialog showed.
    bool asked_without_dialog(std::size_t rounds) {
        const auto page_before = count_of(service_, "/asked");
        const auto frame_before = count_of(frame_site_, "/asked");
        const bool asked = wait_until(
            [&] {
                return !dialogs_of(*client_).empty() ||
                       (count_of(service_, "/asked") >= page_before + rounds &&
                        count_of(frame_site_, "/asked") >= frame_before + rounds);
            },
            30s);
        return asked && dialogs_of(*client_).empty();
    }

    TestHttpServer frame_site_{[](const TestRequest& request) {
                                   return request.target.starts_with("/file/")
                                              ? planted_file()
                                              : html(asking_page("report.pdf"));
                               },
                               authority_};
    const PortLock port_lock_;
    TestHttpServer service_{
        [this](const TestRequest& request) {
            return request.target.starts_with("/file/")
                       ? planted_file()
                       : html(asking_page("thesis.odt", "<iframe src='" +
                                                            frame_site_.origin_for_host(kHost) +
                                                            "/frame'></iframe>"));
        },
        authority_, test::ListenAddress{"127.0.0.1", 3000}};
    std::unique_ptr<AppProcess> client_;
};

// Dismissed, the dialog stays away however often the page and its frame ask, until the user
// clicks in the page, or types there.
TEST_F(AskingWithoutEnd, OneDialogAndNoOtherUntilTheUserActsInThePage) {
    for (const auto& act : {"a click", "a key press"}) {
        SCOPED_TRACE(act);
        const auto dialog = wait_for_dialog(*client_);
        ASSERT_TRUE(dialog) << "no save dialog showed";
        EXPECT_EQ(dialogs_of(*client_).size(), 1U);
        dismiss(*dialog);
        ASSERT_TRUE(wait_until([&] { return dialogs_of(*client_).empty(); }, 10s));
        EXPECT_TRUE(asked_without_dialog(8)) << "a dialog showed without the user";
        const auto main = main_window_of(*client_);
        ASSERT_TRUE(main);
        if (std::string_view(act) == "a click") {
            display_.click(main->id);
        } else {
            display_.focus(main->id);
            display_.press(XK_a);
        }
    }
    EXPECT_TRUE(wait_for_dialog(*client_)) << "no dialog after the user acted";
    EXPECT_FALSE(folder_changed());
}

// The window's close request reaches the shell while its dialog shows: the window, the dialog
// and the download go, and the client ends as it does when its window closes.
TEST_F(AskingWithoutEnd, ClosingTheWindowWhileItsDialogShowsEndsTheClient) {
    ASSERT_TRUE(wait_for_dialog(*client_)) << "no save dialog showed";
    const auto main = main_window_of(*client_);
    ASSERT_TRUE(main);
    display_.request_close(main->id);
    EXPECT_EQ(client_->wait(30s), 0);
    EXPECT_FALSE(folder_changed());
}

class ForeignPage : public Downloads {
  protected:
    void SetUp() override {
        Downloads::SetUp();
        client_ = start_client(foreign_.origin_for_host(kHost) + "/");
        dialog_ = wait_for_dialog(*client_);
    }
    void TearDown() override {
        client_.reset();  // it writes into the home folder until it ends
        Downloads::TearDown();
    }

    TestHttpServer foreign_{[](const TestRequest& request) {
                                return request.target.starts_with("/file/")
                                           ? planted_file()
                                           : html(downloading_page({"report.pdf"}));
                            },
                            authority_};
    std::unique_ptr<AppProcess> client_;
    std::optional<XWindowInfo> dialog_;
};

TEST_F(ForeignPage, ADismissedDialogWritesNothing) {
    expect_users_files_whole();
    ASSERT_TRUE(dialog_) << "no save dialog showed";
    dismiss(*dialog_);
    ASSERT_TRUE(wait_until([&] { return dialogs_of(*client_).empty(); }, 60s));
    EXPECT_FALSE(wait_until([&] { return folder_changed(); }, 3s)) << "a file was written";
    expect_users_files_whole();
}

// The user types another name: the file lands there, in the download folder the dialog
// proposed, and nothing else is left behind.
TEST_F(ForeignPage, AnAcceptedDialogSavesUnderTheNameTyped) {
    expect_users_files_whole();
    ASSERT_TRUE(dialog_) << "no save dialog showed";
    display_.focus(dialog_->id);
    display_.press_with_control(XK_a);
    display_.type("saved-copy.bin");
    display_.press(XK_Return);
    ASSERT_TRUE(wait_for_file(downloads_ / "saved-copy.bin", 30s));
    EXPECT_EQ(read_file(downloads_ / "saved-copy.bin"), kPlanted);
    expect_users_files_whole();
    EXPECT_TRUE(wait_until(
        [&] {
            return folder_names() ==
                   std::set<std::string>{"report.pdf", "saved-copy.bin", "thesis.odt"};
        },
        60s));
}

// The user keeps the proposed name, that of their own file: the dialog asks first, and once
// the user confirms, the download replaces the file and leaves nothing else behind.
TEST_F(ForeignPage, AFileIsReplacedOnlyAfterTheDialogAsked) {
    expect_users_files_whole();
    ASSERT_TRUE(dialog_) << "no save dialog showed";
    std::set<unsigned long> shown;
    for (const auto& window : display_.windows_of(client_->pid())) {
        shown.insert(window.id);
    }
    display_.focus(dialog_->id);
    display_.press(XK_Return);
    std::optional<XWindowInfo> confirmation;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const auto& window : display_.windows_of(client_->pid())) {
                if (window.mapped && !shown.contains(window.id)) {
                    confirmation = window;
                }
            }
            return confirmation.has_value();
        },
        60s))
        << "the dialog did not ask before replacing the file";
    display_.focus(confirmation->id);
    EXPECT_EQ(read_file(downloads_ / "report.pdf"), users_files_.at("report.pdf"));
    display_.press(XK_Return);  // its default answer: replace
    EXPECT_TRUE(wait_until([&] { return read_file(downloads_ / "report.pdf") == kPlanted; }, 30s));
    EXPECT_TRUE(wait_until(
        [&] {
            return folder_names() == std::set<std::string>{"report.pdf", "thesis.odt"};
        },
        60s));
}

}  // namespace
}  // namespace velto::e2e
