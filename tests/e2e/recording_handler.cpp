/*
 * Sets up a private xdg-open setup below a home folder: a shell program that records each run, a
 * desktop entry and mimeapps.list naming that program for the link schemes, and the variables that
 * make xdg-open use them. A test applies environment() to a child or calls
 * apply_to_this_process(), triggers opens, and then calls wait_for_runs() to collect each run's
 * .args and .env records.
 */
#include "recording_handler.hpp"

#include <cstdlib>
#include <fstream>
#include <thread>

#include "test_files.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;

// Each argument ends in a NUL, as the recorder's printf writes it. Text after the last NUL is
// dropped, so "a\0b\0" gives {"a","b"}.
std::vector<std::string> split_arguments(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    for (const char c : text) {
        if (c == '\0') {
            arguments.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    return arguments;
}

constexpr const char* kSchemes[] = {"https", "http", "mailto", "tel"};
constexpr const char* kSessionVariables[] = {"BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};

}  // namespace

RecordingHandler::RecordingHandler(const fs::path& home) : home_(home), records_(home / "records") {
    const auto applications = home_ / "data" / "applications";
    fs::create_directories(records_);
    fs::create_directories(applications);
    fs::create_directories(home_ / "config");

    const auto program = home_ / "record-open";
    // Each run writes <records>/<its pid>.tmp and renames it, first to .env and then to .args, so
    // an .args file appears only after both records are complete.
    write_whole_file(
        program,
        "#!/bin/sh\n"
        "out=\"" +
            records_.string() +
            "/$$\"\n"
            "streams=$(for fd in 0 1 2; do echo \"fd$fd $(readlink /proc/$$/fd/$fd)\"; done)\n"
            "{ grep -E '^(SigBlk|SigIgn):' /proc/$$/status\n"
            "  echo \"sid $(cut -d' ' -f6 /proc/$$/stat)\"\n"
            "  echo \"$streams\"\n"
            "  ls -l /proc/$$/fd; } > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out.env\"\n"
            "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
            "mv \"$out.tmp\" \"$out.args\"\n");
    fs::permissions(program, fs::perms::owner_all);

    std::string types;
    std::string defaults = "[Default Applications]\n";
    // Builds MimeType as "x-scheme-handler/https;x-scheme-handler/http;…" together with one
    // default line per scheme.
    for (const char* scheme : kSchemes) {
        types += std::string("x-scheme-handler/") + scheme + ";";
        defaults += std::string("x-scheme-handler/") + scheme + "=quillmere-recorder.desktop\n";
    }
    write_whole_file(applications / "quillmere-recorder.desktop",
                     "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=" +
                         program.string() + " %u\nMimeType=" + types + "\n");
    write_whole_file(applications / "mimeapps.list", defaults);
}

std::map<std::string, std::string> RecordingHandler::environment() const {
    std::map<std::string, std::string> variables{
        {"XDG_DATA_HOME", (home_ / "data").string()},
        {"XDG_CONFIG_HOME", (home_ / "config").string()},
    };
    // xdg-open reads an empty value as unset.
    for (const char* name : kSessionVariables) {
        variables[name] = "";
    }
    return variables;
}

void RecordingHandler::apply_to_this_process() const {
    for (const auto& [name, value] : environment()) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // An existing DISPLAY is kept; only a missing one is filled in.
    if (std::getenv("DISPLAY") == nullptr) {
        setenv("DISPLAY", ":0", 1);  // xdg-open only asks whether one is named
    }
}

std::vector<HandlerRun> RecordingHandler::wait_for_runs(std::size_t count,
                                                        std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<fs::path> finished;
    while (true) {
        finished.clear();
        // Each pass rescans the whole folder, and only an .args file counts as a finished run.
        for (const auto& entry : fs::directory_iterator(records_)) {
            if (entry.path().extension() == ".args") {
                finished.push_back(entry.path());
            }
        }
        // The deadline is checked after the scan, so runs that finish late still get one last
        // look. More than `count` runs come back when more have finished.
        if (finished.size() >= count || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<HandlerRun> runs;
    // The path is taken by copy because replace_extension below changes it in place.
    for (auto path : finished) {
        HandlerRun run{split_arguments(read_file(path)), {}};
        run.inherited = read_file(path.replace_extension(".env"));
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace velto::e2e
