// A small program on the real process start, driven by its first argument, so tests can
// watch statuses and standard error as a parent process sees them.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "context/build_application_context.hpp"
#include "entry/context_thread.hpp"
#include "entry/process_start.hpp"
#include "entry/program.hpp"
#include "support/fatal_error.hpp"

namespace {

int failing_build() {
    throw velto::FatalError("called `Result::unwrap()` on an `Err` value: bad version",
                            {"src/main", 10, 10});
}

void run_mode(std::string_view mode) {
    if (mode == "built-in-text-fails") {
        // The real program's steps with a version text that does not parse.
        quillmere::program_main(
            [] {
                auto texts = quillmere::default_built_in_texts();
                texts.version = "3.1";
                return quillmere::build_application_context(texts);
            },
            [](velto::ShellBuilder, quillmere::ApplicationContext)
                -> std::expected<int, velto::ShellError> { std::abort(); });
    } else if (mode == "context-fails") {
        quillmere::build_on_context_thread<int>(failing_build);
    } else if (mode == "no-thread") {
        quillmere::build_on_context_thread<int>([] { return 1; },
                                                std::numeric_limits<std::size_t>::max() / 2);
    } else if (mode == "allocation-fails") {
        // More than any machine here has: the allocation itself fails.
        std::vector<char> huge(std::size_t{1} << 50);
        std::printf("%zu\n", huge.size());
    } else if (mode == "streams") {
        // What the standard descriptors are open on, told on descriptor 3.
        for (int fd = 0; fd <= 2; ++fd) {
            std::array<char, 256> target{};
            const auto path = "/proc/self/fd/" + std::to_string(fd);
            const auto length = readlink(path.c_str(), target.data(), target.size() - 1);
            dprintf(3, "%d %s\n", fd, length < 0 ? "closed" : target.data());
        }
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
