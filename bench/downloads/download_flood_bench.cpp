// Memory of the UI process under a page's download flood, in the real client beside a bare web
// view of the engine that cancels every download, one after the other on the same page: it
// clicks the download link of a Blob of its own about 500 times a second. Each side's VmRSS
// when the flood starts and when it has run its time (90 s unless the first argument gives
// other seconds), the growth between, and VmHWM, the most it held.
// Needs a display: xvfb-run -a download_flood_bench [seconds]
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_process.hpp"
#include "test_authority.hpp"
#include "test_http_server.hpp"
#include "wait_until.hpp"

namespace {

using namespace std::chrono_literals;
using velto::test::TestReply;
using velto::test::TestRequest;

// Five clicks every 10 ms, a count of them every 5 s.
constexpr const char* kFloodPage = R"html(<!doctype html><title>flood</title>
<a id=link download='flood.bin'></a>
<script>
const link = document.getElementById('link')
link.href = URL.createObjectURL(new Blob([new Uint8Array(16384)]))
let clicks = 0
fetch('/flooding', { cache: 'no-store' })
setInterval(() => { for (let i = 0; i < 5; ++i) { link.click(); ++clicks } }, 10)
setInterval(() => fetch('/clicks?n=' + clicks, { cache: 'no-store' }), 5000)
</script>)html";

struct Memory {
    long rss_kb = 0;
    long hwm_kb = 0;
};

// From /proc/<pid>/status; zero where the process is gone.
Memory memory_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory memory;
    for (std::string line; std::getline(status, line);) {
        const auto field = [&line](std::string_view name, long& into) {
            if (line.starts_with(name)) {
                into = std::strtol(line.c_str() + name.size(), nullptr, 10);
            }
        };
        field("VmRSS:", memory.rss_kb);
        field("VmHWM:", memory.hwm_kb);
    }
    return memory;
}

struct SideResult {
    Memory start;
    Memory end;
    long clicks = 0;
};

long last_click_count(const velto::test::TestHttpServer& server) {
    long clicks = 0;
    for (const auto& request : server.requests()) {
        constexpr std::string_view prefix = "/clicks?n=";
        if (request.target.starts_with(prefix)) {
            const auto digits = std::string_view(request.target).substr(prefix.size());
            std::from_chars(digits.data(), digits.data() + digits.size(), clicks);
        }
    }
    return clicks;
}

std::optional<SideResult> run_side(const std::string& side, std::chrono::seconds duration,
                                   const velto::test::TestAuthority& authority,
                                   const std::filesystem::path& folder) {
    velto::test::TestHttpServer server(
        [](const TestRequest& request) {
            return request.target == "/"
                       ? TestReply{.headers = {{"Content-Type", "text/html"}}, .body = kFloodPage}
                       : TestReply{.status = 204};
        },
        authority);
    const auto home = folder / side;
    std::filesystem::create_directories(home);
    const auto certificate = folder / "certificate.pem";
    std::ofstream(certificate) << authority.certificate_pem;
    // A home and a runtime folder of its own: no user's data, no session bus to hand over to.
    velto::e2e::AppProcess app(
        DOWNLOAD_FLOOD_BENCH_APP,
        {side, server.origin_for_host("localhost") + "/", certificate.string()},
        {{"HOME", home.string()},
         {"XDG_CONFIG_HOME", (home / "config").string()},
         {"XDG_DATA_HOME", (home / "data").string()},
         {"XDG_CACHE_HOME", (home / "cache").string()},
         {"XDG_RUNTIME_DIR", home.string()}});
    const bool flooding = velto::e2e::wait_until(
        [&] {
            for (const auto& request : server.requests()) {
                if (request.target == "/flooding") {
                    return true;
                }
            }
            return false;
        },
        60s);
    if (!flooding) {
        std::fprintf(stderr, "%s: the flood did not start\n", side.c_str());
        return std::nullopt;
    }
    SideResult result{.start = memory_of(app.pid())};
    const auto until = std::chrono::steady_clock::now() + duration;
    while (app.running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
    }
    if (!app.running()) {
        std::fprintf(stderr, "%s: ended during the flood\n", side.c_str());
        return std::nullopt;
    }
    result.end = memory_of(app.pid());
    result.clicks = last_click_count(server);
    return result;
}

double megabytes(long kilobytes) {
    return static_cast<double>(kilobytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    long seconds = 90;
    if (argc > 1 &&
        (std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), seconds).ec !=
             std::errc() ||
         seconds <= 0)) {
        std::fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
        return 2;
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quillmere-download-flood-" + std::to_string(::getpid()));
    const auto authority = velto::test::TestAuthority::make();
    std::map<std::string, SideResult> results;
    int status = 0;
    for (const std::string side : {"client", "bare"}) {
        if (auto result = run_side(side, std::chrono::seconds(seconds), authority, folder)) {
            results[side] = *result;
        } else {
            status = 1;
        }
    }
    std::filesystem::remove_all(folder);
    std::printf("download flood, %ld s: UI process memory in MB\n", seconds);
    std::printf("%-8s %12s %12s %10s %10s %10s\n", "side", "clicks/s", "VmRSS start", "VmRSS end",
                "growth", "VmHWM");
    for (const auto& [side, result] : results) {
        std::printf("%-8s %12.0f %12.1f %10.1f %10.1f %10.1f\n", side.c_str(),
                    static_cast<double>(result.clicks) / static_cast<double>(seconds),
                    megabytes(result.start.rss_kb), megabytes(result.end.rss_kb),
                    megabytes(result.end.rss_kb - result.start.rss_kb),
                    megabytes(result.end.hwm_kb));
    }
    return status;
}
