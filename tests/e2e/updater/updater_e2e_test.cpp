// Self-update in the real program: a page checks, downloads with progress and installs into a
// copied install directory, which then holds the new files and still starts; a tampered
// archive leaves the copy as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app_process.hpp"
#include "minisign_keys.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_http_server.hpp"
#include "update_archive.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// A feed that offers one archive with one signature, or nothing (204).
class Feed {
  public:
    Feed()
        : server_(
              [this](const test::TestRequest& request) {
                  std::lock_guard lock(mutex_);
                  if (request.target == "/archive") {
                      return test::TestReply{.body = archive_};
                  }
                  if (archive_.empty()) {
                      return test::TestReply{.status = 204, .reason = "No Content"};
                  }
                  return test::TestReply{.body = json{{"version", "3.2.0"},
                                                      {"url", server_.url("/archive")},
                                                      {"signature", signature_}}
                                                     .dump()};
              },
              std::nullopt) {}

    void offer(std::string archive, std::string signature) {
        std::lock_guard lock(mutex_);
        archive_ = std::move(archive);
        signature_ = std::move(signature);
    }
    std::string url() const { return server_.url("/feed"); }

  private:
    std::mutex mutex_;
    std::string archive_;
    std::string signature_;
    test::TestHttpServer server_;
};

class UpdaterE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("quillmere-updater-e2e-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        install_ = home_ / "install";
        fs::create_directories(install_);
        fs::create_directories(home_ / "tmp");
        fs::copy_file(UPDATER_E2E_APP, install_ / "updater_e2e_app");
    }
    void TearDown() override { fs::remove_all(home_); }

    // Runs the program from the copied directory until the page reports.
    std::optional<json> run_installed(const std::string& run_name) {
        const auto results = home_ / run_name;
        fs::create_directories(results);
        AppProcess app((install_ / "updater_e2e_app").string(),
                       {results.string(), feed_.url(), keys_.public_key()},
                       {{"XDG_DATA_HOME", (home_ / "data").string()},
                        {"XDG_CACHE_HOME", (home_ / "cache").string()},
                        {"TMPDIR", (home_ / "tmp").string()}});
        const auto report = results / "update.json";
        if (!wait_for_file(report, 90s)) {
            return std::nullopt;
        }
        return read_report(report);
    }

    std::string new_archive() const {
        return test::make_update_archive({
            {"Quillmere.app/", test::ArchiveEntry::Kind::folder, "", 0755},
            {"Quillmere.app/updater_e2e_app", test::ArchiveEntry::Kind::file,
             read_file(UPDATER_E2E_APP), 0755},
            {"Quillmere.app/marker", test::ArchiveEntry::Kind::file, "new", 0644},
        });
    }

    fs::path home_;
    fs::path install_;
    test::MinisignKeys keys_;
    Feed feed_;
};

TEST_F(UpdaterE2e, InstallsTheNewVersionWhichStillStarts) {
    const auto archive = new_archive();
    feed_.offer(archive, keys_.sign(archive));
    const auto report = run_installed("first");
    ASSERT_TRUE(report) << "the page sent no report";
    const auto& results = *report;
    ASSERT_FALSE(results.contains("error")) << results.dump();
    EXPECT_EQ(results["check"]["version"], "3.2.0");
    const auto& events = results["events"];
    ASSERT_GE(events.size(), 3u) << events.dump();
    EXPECT_EQ(events.front(), json::parse(R"({"event": "Started", "data": {"contentLength": )" +
                                          std::to_string(archive.size()) + "}}"));
    EXPECT_EQ(events.back(), json::parse(R"({"event": "Finished"})"));
    EXPECT_EQ(results["installed"], true);
    EXPECT_EQ(read_file(install_ / "marker"), "new");
    EXPECT_TRUE(fs::is_empty(home_ / "tmp"));

    feed_.offer("", "");
    const auto again = run_installed("second");
    ASSERT_TRUE(again) << "the installed program did not start";
}

TEST_F(UpdaterE2e, ATamperedArchiveLeavesTheDirectoryUntouched) {
    const auto archive = new_archive();
    feed_.offer(archive + "tampered", keys_.sign(archive));
    const auto report = run_installed("tampered");
    ASSERT_TRUE(report) << "the page sent no report";
    const auto& results = *report;
    EXPECT_NE(results.value("error", "").find("The signature verification failed"),
              std::string::npos)
        << results.dump();
    EXPECT_FALSE(fs::exists(install_ / "marker"));
    EXPECT_EQ(fs::file_size(install_ / "updater_e2e_app"), fs::file_size(UPDATER_E2E_APP));
}

}  // namespace
}  // namespace velto::e2e
