// Start-up cost of the built-in context, which the main thread waits for before the shell runs.
#include <benchmark/benchmark.h>

#include "context/build_application_context.hpp"
#include "context/read_window_settings.hpp"

namespace {

void BM_BuildApplicationContext(benchmark::State& state) {
    for (auto _ : state) {
        auto context = quillmere::build_application_context();
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_BuildApplicationContext)->Unit(benchmark::kMicrosecond);

// What a page pays per window it opens.
void BM_ReadMeetingWindowSettings(benchmark::State& state) {
    const nlohmann::json options = {{"label", "meeting-abcdefghijklmnopqrstuvwxy"},
                                    {"url", "https://app.quillmere.com/meetingroom/abc"},
                                    {"title", "Meeting"},
                                    {"focus", true},
                                    {"visible", true}};
    for (auto _ : state) {
        auto settings = quillmere::read_window_settings(options);
        benchmark::DoNotOptimize(settings);
    }
}
BENCHMARK(BM_ReadMeetingWindowSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
