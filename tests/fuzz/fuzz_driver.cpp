// A coverage-guided mutation driver for the fuzz targets, for g++ builds with AddressSanitizer,
// UndefinedBehaviorSanitizer and -fsanitize-coverage=trace-pc. Its command line follows
// libFuzzer's: directories are corpora to start from, files are inputs to replay once.
//
//   <target> [-runs=N] [-max_total_time=S] [-seed=N] [-max_len=N] [-timeout=S]
//            [-dict=FILE] [-artifact_prefix=PATH] DIR|FILE...
#include <sanitizer/lsan_interface.h>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crash_capture.hpp"
#include "edge_coverage.hpp"
#include "feature_set.hpp"
#include "fuzz_target.hpp"
#include "mutator.hpp"

// The sanitizer runtimes take these strings as defaults, which ASAN_OPTIONS or UBSAN_OPTIONS in
// the environment can override.
extern "C" const char* __asan_default_options() {
    return "handle_abort=1:malloc_limit_mb=2048:hard_rss_limit_mb=3072:abort_on_error=0";
}
extern "C" const char* __ubsan_default_options() {
    // halt_on_error ends the process at the first undefined-behavior report, so that report is the
    // one the crash capture keeps the input for.
    return "print_stacktrace=1:halt_on_error=1";
}

namespace quillmere::fuzz {

// Prints the broken rule first, then aborts, so the abort is reported like any other crash of the
// run.
[[noreturn]] void fail_check(const char* what) {
    std::fprintf(stderr, "==fuzz== check failed: %s\n", what);
    std::abort();
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Unset runs or max_total_time means no limit of that kind; the seed is fresh on each launch
// unless given, and fuzz prints it so a run can be repeated.
struct Options {
    std::optional<std::uint64_t> runs;
    std::optional<std::uint64_t> max_total_time;
    std::uint64_t seed = std::random_device{}();
    std::size_t max_length = 1024;
    std::uint64_t timeout = 10;
    std::string dictionary;
    std::string artifact_prefix = "./";
    std::vector<fs::path> corpora;
    std::vector<fs::path> replays;
};

// Rejects empty text, trailing characters, a sign and values beyond 64 bits; for example "12x"
// gives nullopt.
std::optional<std::uint64_t> number_of(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
    if (error != std::errc{} || end != text.end()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Any argument not starting with '-' is a path: a directory is a corpus, anything else is
        // an input to replay.
        if (!argument.starts_with('-')) {
            (fs::is_directory(argument) ? options.corpora : options.replays).emplace_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // For "-runs=5", equals is 5 and name is "runs". Without '=', equals - 1 wraps, so name is
        // the rest of the argument and value is empty; a numeric option written without a value is
        // then rejected.
        const std::string_view name = argument.substr(1, equals - 1);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : argument.substr(equals + 1);
        // The number is parsed once before dispatch; text options ignore it, and a numeric option
        // whose value does not parse falls through to the error.
        const auto number = number_of(value);
        if (name == "dict") {
            options.dictionary = value;
        } else if (name == "artifact_prefix") {
            options.artifact_prefix = value;
        } else if (number && name == "runs") {
            options.runs = *number;
        } else if (number && name == "max_total_time") {
            options.max_total_time = *number;
        } else if (number && name == "seed") {
            options.seed = *number;
        } else if (number && name == "max_len") {
            options.max_length = *number;
        } else if (number && name == "timeout") {
            options.timeout = *number;
        } else {
            std::fprintf(stderr, "unknown or ill-formed option %s\n", argv[i]);
            // main returns 2 for this.
            return std::nullopt;
        }
    }
    return options;
}

// The whole file is read in binary mode, byte for byte.
Input read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Input(std::istreambuf_iterator<char>(file), {});
}

// AFL/libFuzzer dictionary lines: name="token" with \\, \" and \xNN escapes; # comments.
std::vector<std::string> read_dictionary(const fs::path& path) {
    std::vector<std::string> tokens;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (line.starts_with('#') || open == std::string::npos || close <= open) {
            continue;
        }
        std::string token;
        for (std::size_t i = open + 1; i < close; ++i) {
            // A backslash that is the last character before the closing quote is kept as is.
            // Otherwise \xNN consumes four characters (i += 3 plus the loop's step), and any other
            // escape keeps the character after the backslash; for example kw="a\x41" gives "aA".
            if (line[i] != '\\' || i + 1 >= close) {
                token += line[i];
            } else if (line[i + 1] == 'x' && i + 3 < close) {
                token += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
                i += 3;
            } else {
                token += line[++i];
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<Input> read_corpora(const std::vector<fs::path>& directories) {
    std::vector<fs::path> files;
    for (const auto& directory : directories) {
        for (const auto& entry : fs::recursive_directory_iterator(directory)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    // Sorting makes the load order independent of directory iteration order, so the same seed and
    // corpus repeat the same runs.
    std::ranges::sort(files);
    std::vector<Input> inputs;
    for (const auto& file : files) {
        inputs.push_back(read_file(file));
    }
    return inputs;
}

void run_one(const Input& input) {
    // The map is reset before each run so that edge_hits holds only this input's edges, and the
    // run is bracketed so a crash during it can still write this input out.
    reset_edge_hits();
    begin_run(input);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    end_run();
}

// A run that leaves allocations behind is run again (the first may have filled a cache);
// if it still does, the leak checker says whether anything became unreachable.
void check_for_leak(const Input& input, int& checks_left) {
    // checks_left caps the leak checks over the whole session, 16 in fuzz; a runtime that reports
    // no allocation count never triggers one.
    if (allocations_left_by_run() <= 0 || checks_left == 0) {
        return;
    }
    run_one(input);
    if (allocations_left_by_run() <= 0) {
        return;
    }
    --checks_left;
    // The input is registered again so that a leak artifact written here holds this input; _Exit
    // then ends the process without running exit handlers.
    begin_run(input);
    if (__lsan_do_recoverable_leak_check() != 0) {
        write_artifact("leak");
        std::_Exit(1);
    }
    end_run();
}

struct Progress {
    Clock::time_point start = Clock::now();
    Clock::time_point next_report = start;
    std::uint64_t runs = 0;

    // The time is measured on the steady clock, so wall-clock changes do not affect it.
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
    void report(const char* what, std::size_t corpus, std::size_t features) const {
        const double elapsed = seconds();
        std::fprintf(stderr, "#%llu\t%s features: %zu corpus: %zu exec/s: %.0f time: %.0fs\n",
                     static_cast<unsigned long long>(runs), what, features, corpus,
                     elapsed > 0 ? static_cast<double>(runs) / elapsed : 0.0, elapsed);
    }
};

// A fault in any run ends the process through the crash capture, so reaching the summary means
// every input ran cleanly.
int replay(const Options& options) {
    for (const auto& path : options.replays) {
        const Input input = read_file(path);
        std::fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), input.size());
        run_one(input);
    }
    std::fprintf(stderr, "ran %zu inputs without a fault\n", options.replays.size());
    return 0;
}

int fuzz(const Options& options) {
    Mutator mutator(options.seed,
                    options.dictionary.empty() ? std::vector<std::string>{}
                                               : read_dictionary(options.dictionary),
                    options.max_length);
    std::vector<Input> corpus = read_corpora(options.corpora);
    if (corpus.empty()) {
        // With no seed files the corpus holds one empty input, so the first pick has something to
        // mutate.
        corpus.emplace_back();
    }
    std::fprintf(stderr, "seed: %llu, %zu starting inputs\n",
                 static_cast<unsigned long long>(options.seed), corpus.size());
    FeatureSet features;
    Progress progress;
    int leak_checks_left = 16;
    // Every starting input stays in the corpus whether or not it adds features; this pass only
    // fills the feature set.
    for (const Input& input : corpus) {
        run_one(input);
        features.add(edge_hits());
        check_for_leak(input, leak_checks_left);
        ++progress.runs;
    }
    progress.report("loaded", corpus.size(), features.size());
    const auto out_of_time = [&] {
        return options.max_total_time && progress.seconds() >= double(*options.max_total_time);
    };
    // The run limit is checked on every pass, the time limit only when the run count is a multiple
    // of 256, which keeps clock reads rare.
    while (!(options.runs && progress.runs >= *options.runs) &&
           !((progress.runs & 0xff) == 0 && out_of_time())) {
        // The candidate is a copy, so mutating it leaves the corpus entry unchanged; the whole
        // corpus also serves as the source of splices.
        Input input = corpus[mutator.below(corpus.size())];
        mutator.mutate(input, corpus);
        run_one(input);
        ++progress.runs;
        // An input with a new feature is moved into the corpus, so only inputs that are not kept
        // are checked for leaks.
        if (features.add(edge_hits())) {
            corpus.push_back(std::move(input));
        } else {
            check_for_leak(input, leak_checks_left);
        }
        // A progress line is considered only every 4096 runs and printed at most once per 10
        // seconds.
        if ((progress.runs & 0xfff) == 0 && Clock::now() >= progress.next_report) {
            progress.report("pulse", corpus.size(), features.size());
            progress.next_report = Clock::now() + std::chrono::seconds(10);
        }
    }
    progress.report("done", corpus.size(), features.size());
    // The final count is printed as a libFuzzer stat line.
    std::fprintf(stderr, "stat::number_of_executed_units: %llu\n",
                 static_cast<unsigned long long>(progress.runs));
    return 0;
}

}  // namespace

}  // namespace quillmere::fuzz

int main(int argc, char** argv) {
    using namespace quillmere::fuzz;
    const auto options = read_options(argc, argv);
    if (!options) {
        return 2;
    }
    install_crash_capture(options->artifact_prefix, std::chrono::seconds(options->timeout));
    // The driver only replays when it is given files and no directories; with no paths at all it
    // fuzzes from a single empty input.
    return options->replays.empty() || !options->corpora.empty() ? fuzz(*options)
                                                                 : replay(*options);
}
