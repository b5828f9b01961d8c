// Self-update in the real program, against a feed over https with an authority made for the
// test: a page checks, downloads with progress and installs into a copied install tree, which
// then holds the new files and still starts. Every refusal leaves the tree as it was: a
// tampered archive, links that leave the tree, a redirect off https, a folder that is not the
// client's own, and each answer of the administrator's authorization.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "minisign_keys.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_http_server.hpp"
#include "update_archive.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;
using Kind = test::ArchiveEntry::Kind;

// Built on first call and shared by every test and feed in the process; a function-local static is
// initialised once, even with concurrent callers, so every server and roots.pem carry the same
// authority.
const test::TestAuthority& authority() {
    static const auto made = test::TestAuthority::make();
    return made;
}

// A feed that offers one archive with one signature, nothing (204), or a redirect.
class Feed {
  public:
    // The handler runs inside server_ and reads the fields under mutex_, so offer() and redirect()
    // can change the answer between program runs while the server keeps serving.
    Feed()
        : server_(
              [this](const test::TestRequest& request) {
                  std::lock_guard lock(mutex_);
                  // A set redirect answers every path with 302, the archive included, so nothing
                  // can be fetched from this server once it is on.
                  if (!redirect_.empty()) {
                      return test::TestReply{
                          .status = 302, .reason = "Found", .headers = {{"Location", redirect_}}};
                  }
                  // The archive is served as given, even when empty; only the other paths turn an
                  // empty archive into 204.
                  if (request.target == "/archive") {
                      return test::TestReply{.body = archive_};
                  }
                  // Any path but /archive is the feed: with nothing offered it answers 204 with no
                  // body.
                  if (archive_.empty()) {
                      return test::TestReply{.status = 204, .reason = "No Content"};
                  }
                  // Otherwise a JSON object naming version 3.2.0, this server's own /archive URL
                  // and the signature as offered, which need not match the archive.
                  return test::TestReply{.body = json{{"version", "3.2.0"},
                                                      {"url", server_.url("/archive")},
                                                      {"signature", signature_}}
                                                     .dump()};
              },
              authority()) {}

    // Replaces both together under the lock, so a request never sees a new archive with an old
    // signature; an empty archive switches the feed to 204.
    void offer(std::string archive, std::string signature) {
        std::lock_guard lock(mutex_);
        archive_ = std::move(archive);
        signature_ = std::move(signature);
    }
    void redirect(std::string location) {
        std::lock_guard lock(mutex_);
        redirect_ = std::move(location);
    }
    std::string url() const { return server_.url("/feed"); }

  private:
    std::mutex mutex_;
    std::string archive_;
    std::string signature_;
    std::string redirect_;
    // Declared last: members are built in declaration order and destroyed in reverse, so the
    // fields and mutex its handler uses exist before it starts and outlive it.
    test::TestHttpServer server_;
};

// False when either path cannot be stat'ed; otherwise compares device numbers, which differ across
// mounts such as a tmpfs.
bool same_file_system(const fs::path& left, const fs::path& right) {
    struct stat a {};
    struct stat b {};
    return ::stat(left.c_str(), &a) == 0 && ::stat(right.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

// A tmpfs of `bytes` mounted over `where` for the scope; unmounted lazily, so a process that
// still holds a file there cannot keep it mounted.
class SmallTmpfs {
  public:
    // Mounting needs the right to mount, normally root; a failure is kept in error_ rather than
    // thrown, so a test can skip. nosuid and nodev keep set-id bits and device files from taking
    // effect there.
    SmallTmpfs(fs::path where, std::uintmax_t bytes) : where_(std::move(where)) {
        const auto options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            error_ = std::strerror(errno);
        }
    }
    // Unmounts only what this object mounted; MNT_DETACH takes the mount out of the tree at once
    // and frees it when the last open file closes.
    ~SmallTmpfs() {
        if (error_.empty()) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    // Not copyable, so each mount is unmounted by one object only.
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    // Why it could not be mounted; empty when it is.
    const std::string& error() const { return error_; }

  private:
    fs::path where_;
    std::string error_;
};

// Splits NUL-terminated fields, as in a saved argv: "a\0\0b\0" gives "a", "" and "b"; empty text
// gives no parts.
std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> parts;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\0', at);
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

struct InstalledRun {
    std::string name;
    fs::path install;                          // the folder the program runs from
    std::map<std::string, std::string> extra;  // environment on top of the fixture's
    bool may_not_write_parent = false;         // the install tree's folder refuses the program
};

class UpdaterE2e : public ::testing::Test {
  protected:
    // Each test gets a folder named by process and test, so other runs and other tests never share
    // files; leftovers of an earlier run are removed first.
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("quillmere-updater-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        remove_test_folder(home_);
        // The install tree has the same name as the archive's top folder, Quillmere.app.
        install_ = home_ / "apps" / "Quillmere.app";
        fs::create_directories(install_);
        fs::create_directories(home_ / "tmp");
        fs::create_directories(home_ / "authorizations");
        // A copy of the program, so an install can replace it without touching the built binary
        // that new_archive() and later tests read.
        fs::copy_file(UPDATER_E2E_APP, install_ / "updater_e2e_app");
        // The program gets this file as its roots, so it accepts the feed's certificate from the
        // test authority.
        write_whole_file(home_ / "roots.pem", authority().authority_pem);
    }
    void TearDown() override {
        std::error_code missing;  // when the set-up ended early
        // A run with may_not_write_parent leaves apps at 0555, and without owner write its
        // contents could not be removed; the error_code form returns instead of throwing when apps
        // does not exist.
        fs::permissions(home_ / "apps", fs::perms::owner_all, fs::perm_options::add, missing);
        remove_test_folder(home_);
    }

    // Runs the program until the page reports. A folder the program may not write: as root,
    // the program runs without the right to override file permissions.
    std::optional<json> run_installed(const InstalledRun& run) {
        // One results folder per run name, so the reports of several runs in one test stay apart.
        const auto results = home_ / run.name;
        fs::create_directories(results);
        // Data, cache and temporary files all live under home_, so each test starts empty and the
        // checks on tmp see only what the program left.
        std::map<std::string, std::string> environment{
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"TMPDIR", (home_ / "tmp").string()},
            {"QUILLMERE_TEST_AUTHORIZATION_LOG", (home_ / "authorizations").string()}};
        // Entries of extra replace these, e.g. TMPDIR in the authorization test.
        for (const auto& [name, value] : run.extra) {
            environment[name] = value;
        }
        // Passed in this order: results folder, feed URL, the public key for the signature, the
        // roots file and the path of authorize_standin.sh.
        std::vector<std::string> arguments{results.string(), feed_.url(), keys_.public_key(),
                                           (home_ / "roots.pem").string(), kStandIn};
        std::string program = (run.install / "updater_e2e_app").string();
        // The parent is made read-only and stays so until the test or TearDown gives write access
        // back.
        if (run.may_not_write_parent) {
            fs::permissions(run.install.parent_path(), fs::perms(0555));
            // Root passes permission checks through CAP_DAC_OVERRIDE and CAP_FOWNER, so a
            // read-only folder would not stop it; setpriv drops both from the bounding set, clears
            // the inheritable set, then runs the program with its arguments after --.
            if (::geteuid() == 0) {
                arguments.insert(
                    arguments.begin(),
                    {"--inh-caps=-all", "--bounding-set=-dac_override,-fowner", "--", program});
                program = "/usr/bin/setpriv";
            }
        }
        // The process object stays in scope only while the report is awaited and read.
        AppProcess app(program, arguments, environment);
        const auto report = results / "update.json";
        // Nullopt when no update.json appears within 90 s, which the tests report as a page that
        // sent nothing.
        if (!wait_for_file(report, 90s)) {
            return std::nullopt;
        }
        return read_report(report);
    }
    std::optional<json> run_installed(std::string name) {
        return run_installed({.name = std::move(name), .install = install_});
    }

    // One file per authorization asked for, each holding its argv NUL-separated; directory order
    // is unspecified, so the tests compare only counts and a single request.
    std::vector<std::vector<std::string>> authorizations() const {
        std::vector<std::vector<std::string>> asked;
        for (const auto& entry : fs::directory_iterator(home_ / "authorizations")) {
            asked.push_back(split_at_nul(read_file(entry.path())));
        }
        return asked;
    }

    // The top folder, the same program and a marker the untouched tree lacks; extra entries go
    // after these.
    std::string new_archive(std::vector<test::ArchiveEntry> more = {}) const {
        std::vector<test::ArchiveEntry> entries{
            {"Quillmere.app/", Kind::folder, "", 0755},
            {"Quillmere.app/updater_e2e_app", Kind::file, read_file(UPDATER_E2E_APP), 0755},
            {"Quillmere.app/marker", Kind::file, "new", 0644},
        };
        entries.insert(entries.end(), more.begin(), more.end());
        return test::make_update_archive(entries);
    }
    // Signs exactly the bytes offered, so the signature matches; the tampered case signs other
    // bytes.
    void offer_signed(const std::string& archive) { feed_.offer(archive, keys_.sign(archive)); }

    // The new archive carries the same program, so the marker is what tells a new tree from the
    // old; the size check catches a program replaced or left short, and file_size throws when it
    // is gone.
    void expect_install_untouched() const {
        EXPECT_FALSE(fs::exists(install_ / "marker"));
        EXPECT_EQ(fs::file_size(install_ / "updater_e2e_app"), fs::file_size(UPDATER_E2E_APP));
    }

    // String literal concatenation with the source folder macro; the path goes last on the command
    // line.
    static constexpr const char* kStandIn = UPDATER_E2E_SOURCE_DIR "/authorize_standin.sh";

    fs::path home_;
    fs::path install_;
    test::MinisignKeys keys_;
    // Declared after keys_ and so destroyed first, with its server, at the end of each test.
    Feed feed_;
};

// Empty when the report has no error, so a find for any non-empty text fails there.
std::string error_of(const json& results) {
    return results.value("error", "");
}

TEST_F(UpdaterE2e, InstallsTheNewVersionWhichStillStarts) {
    // What a killed install left: removed by the next one.
    fs::create_directories(home_ / "tmp/velto_updated_appkilled/app/lib");
    write_whole_file(home_ / "tmp/velto_updated_appkilled/app/lib/file", "left");
    const auto archive = new_archive();
    offer_signed(archive);
    const auto report = run_installed("first");
    ASSERT_TRUE(report) << "the page sent no report";
    const auto& results = *report;
    ASSERT_FALSE(results.contains("error")) << results.dump();
    EXPECT_EQ(results["check"]["version"], "3.2.0");
    const auto& events = results["events"];
    // At least Started, one event between and Finished.
    ASSERT_GE(events.size(), 3u) << events.dump();
    // contentLength must equal the archive's byte count as the feed sends it.
    EXPECT_EQ(events.front(), json::parse(R"({"event": "Started", "data": {"contentLength": )" +
                                          std::to_string(archive.size()) + "}}"));
    EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));
    EXPECT_EQ(results["installed"], true);
    EXPECT_EQ(read_file(install_ / "marker"), "new");
    // Both the leftover folder and this install's own temporary files are gone.
    EXPECT_TRUE(fs::is_empty(home_ / "tmp"));
    // The install folder's parent is writable, so no authorization is asked for.
    EXPECT_TRUE(authorizations().empty());

    // An empty offer makes the feed answer 204, so the second run shows only that the replaced
    // program starts and reports.
    feed_.offer("", "");
    const auto again = run_installed("second");
    ASSERT_TRUE(again) << "the installed program did not start";
}

TEST_F(UpdaterE2e, RefusalsLeaveTheInstallTreeUntouched) {
    const auto good = new_archive();
    // Each link alone stays inside the tree; through the first, the second leaves it.
    const auto chain =
        new_archive({{"Quillmere.app/d1/", Kind::folder, "", 0755},
                     {"Quillmere.app/d1/up", Kind::symlink, ".."},
                     {"Quillmere.app/d1/out", Kind::symlink, "up/d1/up/../../escape"}});
    // Resolved from d1, out goes up to Quillmere.app, into d1, up again, then two levels out to
    // home_/escape; read as text, up/d1/up/../.. cancels to up, which looks inside. Only following
    // the links shows that it leaves.
    const struct {
        const char* name;
        std::string archive;
        std::string signature;
        const char* error;
    } cases[] = {
        {"tampered", good + "tampered", keys_.sign(good), "The signature verification failed"},
        {"chain of links", chain, keys_.sign(chain),
         "its link points outside the update directory"},
    };
    // The tree is the same before each case, so the same checks hold for both; each run gets its
    // own results folder by name.
    for (const auto& c : cases) {
        feed_.offer(c.archive, c.signature);
        const auto report = run_installed(c.name);
        ASSERT_TRUE(report) << c.name << ": the page sent no report";
        EXPECT_NE(error_of(*report).find(c.error), std::string::npos) << report->dump();
        expect_install_untouched();
        // No entry of the chain may reach the tree, and nothing of the unpack stays in tmp.
        EXPECT_FALSE(fs::exists(install_ / "d1")) << c.name;
        EXPECT_TRUE(fs::is_empty(home_ / "tmp")) << c.name;
    }
}

// The feed is not signed: a redirect off https could hold updates back.
TEST_F(UpdaterE2e, ARedirectFromHttpsToHttpIsNotFollowed) {
    // A second server given no authority, whose handler would answer any request with an empty
    // object.
    const test::TestHttpServer plain(
        [](const test::TestRequest&) { return test::TestReply{.body = "{}"}; }, std::nullopt);
    // Every feed request is redirected to the other server's /feed.
    feed_.redirect(plain.url("/feed"));
    const auto report = run_installed("redirected");
    ASSERT_TRUE(report) << "the page sent no report";
    EXPECT_NE(error_of(*report).find("error following redirect for url (" + plain.url("/feed")),
              std::string::npos)
        << report->dump();
    // The redirect is refused before any request reaches the target.
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(UpdaterE2e, ReplacesOnlyItsOwnInstallTree) {
    const auto downloads = home_ / "Downloads";
    // A folder holding the program beside the user's own files; run from there, the program must
    // refuse to replace it.
    fs::create_directories(downloads / "photos");
    fs::copy_file(UPDATER_E2E_APP, downloads / "updater_e2e_app");
    write_whole_file(downloads / "my-thesis.odt", "thesis");
    write_whole_file(downloads / "photos/cat.jpg", "cat");
    offer_signed(new_archive());
    const auto report = run_installed({.name = "downloads", .install = downloads});
    ASSERT_TRUE(report) << "the page sent no report";
    // The error names the folder in quotes.
    EXPECT_NE(error_of(*report).find("\"" + downloads.string() + "\" is not the client's own"),
              std::string::npos)
        << report->dump();
    EXPECT_EQ(read_file(downloads / "my-thesis.odt"), "thesis");
    EXPECT_EQ(read_file(downloads / "photos/cat.jpg"), "cat");
    EXPECT_FALSE(fs::exists(downloads / "marker"));
}

// The install tree's file system holds the program and little more: the unpack beside it runs
// out of space, and the page is told so in the system's words.
TEST_F(UpdaterE2e, AFullDiskRefusesTheUpdateWithTheSystemsText) {
    const auto program_size = fs::file_size(UPDATER_E2E_APP);
    // Room for the program plus 256 KiB, while the archive's filler alone is 1 MiB, so unpacking
    // next to the tree cannot fit.
    const SmallTmpfs apps(home_ / "apps", program_size + 256 * 1024);
    // Without the right to mount the test is skipped, not failed.
    if (!apps.error().empty()) {
        GTEST_SKIP() << "cannot mount a small tmpfs over " << (home_ / "apps")
                     << " (needs root): " << apps.error();
    }
    // Confirms the mount is in place: apps and the tmp beside it are now on different file
    // systems.
    ASSERT_FALSE(same_file_system(home_ / "apps", home_ / "tmp"));
    // The mount hides what SetUp put in apps, so the tree and program are made again on the tmpfs.
    fs::create_directories(install_);
    fs::copy_file(UPDATER_E2E_APP, install_ / "updater_e2e_app");
    // No program in this archive: marker and filler alone.
    offer_signed(test::make_update_archive({
        {"Quillmere.app/", Kind::folder, "", 0755},
        {"Quillmere.app/marker", Kind::file, "new", 0644},
        {"Quillmere.app/filler", Kind::file, std::string(1024 * 1024, 'x'), 0644},
    }));
    const auto report = run_installed("full");
    ASSERT_TRUE(report) << "the page sent no report";
    // The whole error is compared exactly, the system's own wording included.
    EXPECT_EQ(error_of(*report), "No space left on device (os error 28)") << report->dump();
    expect_install_untouched();
    // Only Quillmere.app may remain in apps: any partial unpack beside it has been removed.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(install_.parent_path()), fs::directory_iterator()), 1)
        << "something was left beside the install tree";
    EXPECT_TRUE(fs::is_empty(home_ / "tmp"));
}

// The install tree's folder refuses the program and the temporary folder is on another file
// system: one authorization for one fixed command, with the paths as its arguments.
TEST_F(UpdaterE2e, OneAuthorizationSwapsAcrossFileSystemsOrLeavesTheTreeWhole) {
    // A folder on /dev/shm, named like home_, as a temporary folder on a file system other than
    // the tree's.
    const auto shared_memory = fs::path("/dev/shm") / home_.filename();
    remove_test_folder(shared_memory);
    ASSERT_TRUE(fs::create_directories(shared_memory));
    // Without /dev/shm on its own mount the cross-file-system case cannot be made, so the test
    // stops.
    ASSERT_FALSE(same_file_system(shared_memory, home_))
        << "needs /dev/shm on a file system of its own";
    // grant comes last: after it the tree holds the marker, and the refusing cases check for the
    // untouched tree.
    const struct {
        const char* decision;
        bool installed;
    } cases[] = {{"refuse", false}, {"grant-none", false}, {"grant", true}};
    // One offer serves every case, since the feed keeps it.
    offer_signed(new_archive());
    for (const auto& c : cases) {
        // Emptied for each case, so the one authorization counted belongs to this run.
        remove_test_folder(home_ / "authorizations");
        fs::create_directories(home_ / "authorizations");
        const auto report = run_installed({.name = c.decision,
                                           .install = install_,
                                           .extra = {{"TMPDIR", shared_memory.string()},
                                                     {"QUILLMERE_TEST_AUTHORIZATION", c.decision}},
                                           .may_not_write_parent = true});
        ASSERT_TRUE(report) << c.decision << ": the page sent no report";
        const auto asked = authorizations();
        // One authorization whatever the answer: a refusal brings no second request.
        ASSERT_EQ(asked.size(), 1u) << c.decision;
        // Six arguments: /bin/sh, -c, three more, and last the install tree.
        ASSERT_EQ(asked[0].size(), 6u) << c.decision;
        EXPECT_EQ(asked[0][0], "/bin/sh");
        EXPECT_EQ(asked[0][1], "-c");
        EXPECT_EQ(asked[0][5], install_.string());
        if (c.installed) {
            EXPECT_EQ(report->value("installed", false), true) << report->dump();
            EXPECT_EQ(read_file(install_ / "marker"), "new");
        } else {
            EXPECT_EQ(error_of(*report), "Failed to move the new app into place") << report->dump();
            expect_install_untouched();
        }
        // Whatever the answer, nothing stays in the temporary folder on /dev/shm.
        EXPECT_TRUE(fs::is_empty(shared_memory)) << c.decision;
        // Write access comes back after each case; run_installed takes it away again for the next.
        fs::permissions(install_.parent_path(), fs::perms(0755));
        EXPECT_EQ(
            std::distance(fs::directory_iterator(install_.parent_path()), fs::directory_iterator()),
            1)
            << c.decision << ": something was left beside the install tree";
    }
    // It lies outside home_, so TearDown would not remove it.
    remove_test_folder(shared_memory);
}

}  // namespace
}  // namespace velto::e2e
