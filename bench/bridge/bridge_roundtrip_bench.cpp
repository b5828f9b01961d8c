// Invoke round trips in the real web view against the engine's bare floor, each road in the
// same run: sequential calls (mean from the whole run's time, p99 from the page clock) and a
// burst of calls in flight at once. Each side runs in fresh processes of the bench app: the best
// of several rounds within a process, the median over processes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench_app_report.hpp"

namespace {

using json = nlohmann::json;

json measure(const std::string& kind, const std::string& road) {
    return bench::run_bench_app(BRIDGE_BENCH_APP, kind + " " + road,
                                "bridge-bench-" + kind + "-" + road);
}

// The median of each field over a side's starts. Within a start the page keeps its best round;
// between starts the figures vary by a quarter on a shared machine, and a side's single luckiest
// start would decide a best-of.
json median_of(std::vector<json> runs) {
    json median = runs.front();
    const auto middle = runs.size() / 2;
    const auto by = [](const char* field) {
        return [field](const json& a, const json& b) {
            return a[field].get<double>() < b[field].get<double>();
        };
    };
    std::ranges::nth_element(runs, runs.begin() + middle, by("burstMs"));
    median["burstMs"] = runs[middle]["burstMs"];
    std::ranges::nth_element(runs, runs.begin() + middle, by("sequentialMs"));
    median["sequentialMs"] = runs[middle]["sequentialMs"];
    median["p99Ms"] = runs[middle]["p99Ms"];
    return median;
}

struct Side {
    std::string kind;
    std::vector<json> runs;
};

// Runs the floor and the invoke side by side; the time shown is invoke's mean per call.
void round_trips(benchmark::State& state, const std::string& road) {
    // Starts alternate between the sides, so a busy spell hits each of them.
    constexpr int kStarts = 5;
    for (auto _ : state) {
        std::vector<Side> sides{{"floor", {}}, {"invoke", {}}};
        if (road == "fallback") {
            sides.push_back({"contract", {}});
        }
        for (int start = 0; start < kStarts; ++start) {
            for (Side& side : sides) {
                json run = measure(side.kind, road);
                if (!run.is_object()) {
                    state.SkipWithError("a measured run did not report");
                    return;
                }
                side.runs.push_back(std::move(run));
            }
        }
        const json floor = median_of(sides[0].runs);
        const json invoke = median_of(sides[1].runs);
        const auto per_call_us = [](const json& run) {
            return run["sequentialMs"].get<double>() * 1000.0 / run["calls"].get<double>();
        };
        const auto burst_ms = [](const json& run) { return run["burstMs"].get<double>(); };
        state.SetIterationTime(per_call_us(invoke) / 1e6);
        state.counters["invoke_mean_us"] = per_call_us(invoke);
        state.counters["floor_mean_us"] = per_call_us(floor);
        state.counters["mean_ratio"] = per_call_us(invoke) / per_call_us(floor);
        state.counters["invoke_p99_ms"] = invoke["p99Ms"].get<double>();
        state.counters["floor_p99_ms"] = floor["p99Ms"].get<double>();
        state.counters["invoke_burst_ms"] = burst_ms(invoke);
        state.counters["floor_burst_ms"] = burst_ms(floor);
        state.counters["burst_ratio"] = burst_ms(invoke) / burst_ms(floor);
        if (sides.size() > 2) {
            const json contract = median_of(sides[2].runs);
            state.counters["contract_mean_us"] = per_call_us(contract);
            state.counters["contract_burst_ms"] = burst_ms(contract);
            state.counters["contract_mean_ratio"] = per_call_us(contract) / per_call_us(floor);
            state.counters["contract_burst_ratio"] = burst_ms(contract) / burst_ms(floor);
        }
    }
}

void scheme_road(benchmark::State& state) {
    round_trips(state, "scheme");
}
void fallback_road(benchmark::State& state) {
    round_trips(state, "fallback");
}

}  // namespace

BENCHMARK(scheme_road)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(fallback_road)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
