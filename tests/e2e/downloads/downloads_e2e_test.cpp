// Downloads that pages start on their own, as the client meets them on https: from a frame of
// another origin inside the service's page, and from a foreign top page. The user's download
// folder holds files of the same names; each download must go through the save dialog, which
// shows in the program itself (no portal runs here).
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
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
// 3 s after the one before; link i fetches /file/i.
std::string downloading_page(const std::vector<std::string>& names) {
    std::string page = "<!doctype html><title>downloads</title>";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto id = std::to_string(i + 1);
        page += "<a id=link" + id + " download='" + names[i] + "' href='/file/" + id + "'></a>";
        page += "<script>setTimeout(() => document.getElementById('link" + id + "').click(), " +
                std::to_string(i * 3000) + ")</script>";
    }
    return page;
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
    ASSERT_TRUE(wait_until([&] { return requested(frame_site, "/file/2"); }, 30s));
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
