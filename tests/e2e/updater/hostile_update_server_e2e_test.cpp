// The real program against an update server that is broken or hostile: manifests nested too
// deep, bodies that never end, a download that stops mid-body. Each time the page gets an
// error in bounded time, the client stays within its memory, still answers the page, and the
// install tree is as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "app_process.hpp"
#include "minisign_keys.hpp"
#include "page_reports.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"
#include "test_http_server.hpp"
#include "wait_until.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1024 * 1024;

const test::TestAuthority& authority() {
    static const auto made = test::TestAuthority::make();
    return made;
}

// A manifest that names the archive, and what the feed and the archive answer with.
class HostileFeed {
  public:
    HostileFeed()
        : server_(
              [this](const test::TestRequest& request) {
                  std::lock_guard lock(mutex_);
                  return request.target == "/archive" ? archive_ : manifest_;
              },
              authority()) {}

    void answer(test::TestReply manifest, test::TestReply archive) {
        std::lock_guard lock(mutex_);
        manifest_ = std::move(manifest);
        archive_ = std::move(archive);
    }
    // The manifest's text up to its last brace, where a test adds a key.
    std::string manifest_head(const std::string& signature) const {
        auto text =
            json{{"version", "3.2.0"}, {"url", url("/archive")}, {"signature", signature}}.dump();
        text.pop_back();
        return text;
    }
    std::string url(std::string_view path) const { return server_.url(path); }

  private:
    std::mutex mutex_;
    test::TestReply manifest_;
    test::TestReply archive_;
    test::TestHttpServer server_;
};

// The peak of the process's resident memory.
std::optional<std::uint64_t> peak_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            return std::stoull(line.substr(6)) * 1024;  // in kB
        }
    }
    return std::nullopt;
}

struct Case {
    const char* name;
    test::TestReply manifest;
    test::TestReply archive;
    const char* error;  // what the page's error holds
    std::chrono::seconds bound;
    std::uint64_t peak_limit;
    int stall_seconds = 0;  // 0: the program's own stall bound
};

class HostileUpdateServer : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = fs::temp_directory_path() /
                ("quillmere-hostile-update-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        install_ = home_ / "apps" / "Quillmere.app";
        fs::create_directories(install_);
        fs::create_directories(home_ / "tmp");
        fs::copy_file(UPDATER_E2E_APP, install_ / "updater_e2e_app");
        write_whole_file(home_ / "roots.pem", authority().authority_pem);
    }
    void TearDown() override { remove_test_folder(home_); }

    void expect_survives(const Case& c) {
        SCOPED_TRACE(c.name);
        feed_.answer(c.manifest, c.archive);
        const auto results = home_ / c.name;
        fs::create_directories(results);
        std::vector<std::string> arguments{results.string(), feed_.url("/feed"), keys_.public_key(),
                                           (home_ / "roots.pem").string(), kStandIn};
        if (c.stall_seconds != 0) {
            arguments.push_back(std::to_string(c.stall_seconds));
        }
        AppProcess app((install_ / "updater_e2e_app").string(), arguments,
                       {{"XDG_DATA_HOME", (home_ / "data").string()},
                        {"XDG_CACHE_HOME", (home_ / "cache").string()},
                        {"TMPDIR", (home_ / "tmp").string()}});
        // A client that ended sends nothing: no need to wait the whole time for it.
        wait_until([&] { return fs::exists(results / "update.json") || !app.running(); },
                   c.bound + 60s);
        const auto report = read_report(results / "update.json");
        ASSERT_TRUE(report.is_object())
            << (app.running() ? "the page sent no report" : "the client ended");
        EXPECT_NE(report.value("error", "").find(c.error), std::string::npos) << report.dump();
        EXPECT_LT(report.value("failedAfterMs", 1e9), std::chrono::milliseconds(c.bound).count())
            << report.dump();
        EXPECT_TRUE(wait_for_report(results, "answered", 30s).is_object())
            << "the page's next call was not answered";
        ASSERT_TRUE(app.running());
        const auto peak = peak_bytes(app.pid());
        ASSERT_TRUE(peak);
        EXPECT_LT(*peak, c.peak_limit) << "peak " << *peak / kMiB << " MiB";
        EXPECT_FALSE(fs::exists(install_ / "marker"));
        EXPECT_EQ(fs::file_size(install_ / "updater_e2e_app"), fs::file_size(UPDATER_E2E_APP));
        EXPECT_TRUE(fs::is_empty(home_ / "tmp"));
    }

    test::TestReply manifest_with(const std::string& more) const {
        return {.body = feed_.manifest_head(keys_.sign("x")) + more + "}"};
    }

    static constexpr const char* kStandIn = UPDATER_E2E_SOURCE_DIR "/authorize_standin.sh";

    fs::path home_;
    fs::path install_;
    test::MinisignKeys keys_;
    HostileFeed feed_;
};

std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Every walk over the manifest, the copy into the answer included, meets the nesting bound;
// a body is read up to its bound and no further, and one declared longer is not read at all.
TEST_F(HostileUpdateServer, ManifestsTooDeepOrEndless) {
    const test::TestReply spaces{
        .body = std::string(64 * 1024, ' '), .content_length = false, .repeat = test::kEndless};
    auto declared = spaces;
    declared.content_length = true;
    declared.declared_length = 1'000'000'000'000'000;
    const Case cases[] = {
        {"nested 100000",
         manifest_with(R"(,"extra":)" + nested(100'000)),
         {},
         "error decoding response body for url (",
         10s,
         512 * kMiB},
        {"nested 1000000",
         manifest_with(R"(,"extra":)" + nested(1'000'000)),
         {},
         "error decoding response body for url (",
         10s,
         512 * kMiB},
        {"endless", spaces, {}, "response body larger than 2 MiB for url (", 10s, 512 * kMiB},
        {"declared endless",
         declared,
         {},
         "response body larger than 2 MiB for url (",
         10s,
         512 * kMiB},
    };
    for (const auto& c : cases) {
        expect_survives(c);
    }
}

TEST_F(HostileUpdateServer, ArchivesEndlessOrStalled) {
    const test::TestReply endless{
        .body = std::string(64 * 1024, 'a'), .content_length = false, .repeat = test::kEndless};
    auto declared = endless;
    declared.content_length = true;
    declared.declared_length = std::uint64_t{1} << 40;
    // 64 KiB of 50 MiB, then nothing: the stall bound shortened to 3 s ends it.
    const test::TestReply stalled{.body = std::string(64 * 1024, 'a'),
                                  .declared_length = 50 * kMiB,
                                  .hold = std::chrono::minutes(5)};
    const Case cases[] = {
        // 256 MiB through TLS before the bound ends it: seconds on an idle machine, and a busy
        // one has been seen to take 39.
        {"endless archive", manifest_with(""), endless,
         "response body larger than 256 MiB for url (", 120s, 1024 * kMiB},
        {"declared endless archive", manifest_with(""), declared,
         "response body larger than 256 MiB for url (", 10s, 1024 * kMiB},
        {"stalled archive", manifest_with(""), stalled, "request or response body error for url (",
         3s + 15s, 1024 * kMiB, 3},
    };
    for (const auto& c : cases) {
        expect_survives(c);
    }
}

}  // namespace
}  // namespace velto::e2e
