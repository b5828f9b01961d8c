// A small program on the real process start, driven by its first argument, so tests can
// watch statuses and standard error as a parent process sees them.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "entry/context_thread.hpp"
#include "entry/process_start.hpp"
#include "support/fatal_error.hpp"

namespace {

int failing_build() {
    throw velto::FatalError("called `Result::unwrap()` on an `Err` value: bad version",
                            {"src/main", 10, 10});
}

void run_mode(std::string_view mode) {
    if (mode == "context-fails") {
        quillmere::build_on_context_thread<int>(failing_build);
    } else if (mode == "no-thread") {
        quillmere::build_on_context_thread<int>([] { return 1; },
                                                std::numeric_limits<std::size_t>::max() / 2);
    } else if (mode == "main-fails") {
        throw velto::FatalError("running the application failed");
    } else {
        std::printf("context %d\n", quillmere::build_on_context_thread<int>([] { return 7; }));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    return quillmere::start_program([mode] { run_mode(mode); });
}
