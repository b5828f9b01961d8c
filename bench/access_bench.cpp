// One access check, as a page request meets it: a command granted twice, called from the
// program's own pages and from the service's production site in the main window.
#include <benchmark/benchmark.h>

#include "context/access/access_check.hpp"
#include "context/access/build_access_rules.hpp"

namespace {

using quillmere::RequestOrigin;

const quillmere::AccessRules& rules() {
    static const quillmere::AccessRules built = quillmere::build_access_rules();
    return built;
}

RequestOrigin production_page() {
    velto::Url url;
    url.scheme = "https";
    url.host = "app.quillmere.com";
    url.path = "/";
    return quillmere::RemotePage{url};
}

void check(benchmark::State& state, const RequestOrigin& origin) {
    for (auto _ : state) {
        auto matched =
            quillmere::access_check(rules(), "plugin:notification|notify", "main", "main", origin);
        benchmark::DoNotOptimize(matched);
    }
}

void BM_AccessCheckOwnPages(benchmark::State& state) {
    check(state, quillmere::OwnPages{});
}
void BM_AccessCheckRemote(benchmark::State& state) {
    check(state, production_page());
}

}  // namespace

BENCHMARK(BM_AccessCheckOwnPages);
BENCHMARK(BM_AccessCheckRemote);
