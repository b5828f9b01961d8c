// Invoke round trips in the real web view against the engine's bare floor, each road in the
// same run: sequential calls (mean from the whole run's time, p99 from the page clock) and a
// burst of calls in flight at once. Every measurement is one fresh process of the bench app.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

using json = nlohmann::json;

json measure(const std::string& kind, const std::string& road) {
    const auto results = std::filesystem::temp_directory_path() /
                         ("bridge-bench-" + std::to_string(::getpid()) + "-" + kind + "-" + road);
    std::filesystem::remove(results);
    const std::string command = std::string(BRIDGE_BENCH_APP) + " " + kind + " " + road + " " +
                                results.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return nullptr;
    }
    std::ifstream file(results);
    std::stringstream text;
    text << file.rdbuf();
    std::filesystem::remove(results);
    return json::parse(text.str(), nullptr, false);
}

// Runs the floor and the invoke side by side; the time shown is invoke's mean per call.
void round_trips(benchmark::State& state, const std::string& road) {
    for (auto _ : state) {
        const json floor = measure("floor", road);
        const json invoke = measure("invoke", road);
        if (!floor.is_object() || !invoke.is_object()) {
            state.SkipWithError("a measured run did not report");
            return;
        }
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
