// The duplicate-key check on bodies that are nothing but nesting, the shape that costs it most:
// 16, 64 and 256 KiB of "[[[...]]]".
#include <benchmark/benchmark.h>

#include <string>

#include "support/repeated_json_key.hpp"

namespace {

void BM_RepeatedKeyDeepNesting(benchmark::State& state) {
    const auto levels = static_cast<std::size_t>(state.range(0)) / 2;
    const std::string text = std::string(levels, '[') + std::string(levels, ']');
    const nlohmann::json::json_pointer whole;
    for (auto _ : state) {
        auto found = velto::first_repeated_key(text, whole);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_RepeatedKeyDeepNesting)->Arg(16 << 10)->Arg(64 << 10)->Arg(256 << 10);
