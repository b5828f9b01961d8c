// Answer times of a window command ("plugin:window|title") in the real client, with no
// notification and right after a burst of 1,000 notifications, both in the same run. The
// runner owns the desktop's notification service on the session bus (the end-to-end tests'
// recording server); each side runs in fresh processes of the bench app, the starts
// alternating between the sides, and each figure is the median over a side's starts; each
// start's own figures go to the standard error as a line of JSON.
// Needs a display and a session bus: xvfb-run -a dbus-run-session -- notification_burst_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_app_report.hpp"
#include "notification_server.hpp"

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

constexpr int kBurst = 1000;
constexpr int kStarts = 3;

json measure(int burst) {
    const auto size = std::to_string(burst);
    auto parsed = bench::run_bench_app(NOTIFICATION_BENCH_APP, size, "notification-bench-" + size);
    return parsed.is_object() && !parsed.contains("error") ? parsed : json();
}

double median_of(std::vector<json>& runs, const char* field) {
    const auto middle = runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 2);
    std::ranges::nth_element(runs, middle, [field](const json& a, const json& b) {
        return a[field].get<double>() < b[field].get<double>();
    });
    return (*middle)[field].get<double>();
}

void title_answers(benchmark::State& state) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        state.SkipWithError("no session bus: run under dbus-run-session");
        return;
    }
    velto::e2e::NotificationServer server;
    for (auto _ : state) {
        std::vector<json> quiet;
        std::vector<json> burst;
        for (int start = 0; start < kStarts; ++start) {
            for (auto [size, runs] : {std::pair{0, &quiet}, std::pair{kBurst, &burst}}) {
                const auto before = server.received().size();
                json run = measure(size);
                if (!run.is_object()) {
                    state.SkipWithError("a measured run did not report");
                    return;
                }
                const auto received = server.received();
                run["shown"] = received.size() - before;
                if (received.size() > before + 1) {
                    run["showingMs"] = std::chrono::duration<double, std::milli>(
                                           received.back().arrived - received[before].arrived)
                                           .count();
                }
                std::fprintf(stderr, "%s\n", run.dump().c_str());
                runs->push_back(std::move(run));
            }
        }
        const double burst_median = median_of(burst, "medianMs");
        state.SetIterationTime(burst_median / 1e3);
        for (const char* field : {"firstMs", "medianMs", "p99Ms", "maxMs"}) {
            const std::string name = std::string(field).substr(0, std::string(field).size() - 2);
            state.counters["quiet_" + name + "_ms"] = median_of(quiet, field);
            state.counters["burst_" + name + "_ms"] = median_of(burst, field);
        }
        state.counters["burst_answered"] = median_of(burst, "answered");
        // How many of a burst reached the service while the page measured.
        state.counters["burst_shown"] = median_of(burst, "shown");
    }
}

}  // namespace

BENCHMARK(title_answers)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
