// A program ends with every process it started: none of them still writes into the test's
// folder when the test removes it, whether the program was killed or ended by itself, and
// whether the child stayed in the program's group or left it as a detached handler does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "app_process.hpp"
#include "process_table.hpp"
#include "test_files.hpp"
#include "test_folder.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// $1 the folder; $2 how the child starts: "group" or "detached" (a session of its own, as a
// launched handler); $3 what the program does once the child runs: "end" or "stay". The child
// writes into the folder for a second or two, then ends.
constexpr const char* kProgram = R"(#!/bin/sh
start=
[ "$2" = detached ] && start=setsid
$start /bin/sh -c '
    echo $$ > "$1/child.part" && mv "$1/child.part" "$1/child"
    i=0
    while [ $i -lt 15 ]; do echo $i > "$1/late.$i"; i=$((i + 1)); sleep 0.1; done
' child "$1" &
while [ ! -s "$1/child" ]; do sleep 0.01; done
[ "$3" = end ] && exit 0
exec sleep 120
)";

bool runs(pid_t pid) {
    return std::ranges::any_of(running_processes(),
                               [&](const ProcessEntry& entry) { return entry.pid == pid; });
}

class AppProcessEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(home_);
        write_whole_file(program_, kProgram);
        fs::permissions(program_, fs::perms::owner_all);
    }
    void TearDown() override { remove_test_folder(home_); }

    pid_t wait_for_child(const fs::path& folder) const {
        EXPECT_TRUE(wait_for_file(folder / "child", 60s)) << "the child did not start";
        return static_cast<pid_t>(std::stol("0" + read_file(folder / "child")));
    }

    const fs::path home_ =
        fs::temp_directory_path() / ("quillmere-app-process-e2e-" + std::to_string(::getpid()));
    const fs::path program_ = home_ / "program.sh";
};

constexpr const char* kChildStarts[] = {"group", "detached"};

TEST_F(AppProcessEnd, AKilledProgramLeavesNothingThatStillWrites) {
    AppProcess bystander("/bin/sleep", {"120"});  // the test's own, which no other end reaches
    for (const std::string start : kChildStarts) {
        SCOPED_TRACE(start);
        const auto folder = home_ / start;
        fs::create_directories(folder);
        pid_t child = 0;
        {
            AppProcess app(program_, {folder.string(), start, "stay"});
            child = wait_for_child(folder);
            ASSERT_GT(child, 0);
            const auto processes = app.processes();
            EXPECT_NE(std::ranges::find(processes, child), processes.end());
        }
        EXPECT_FALSE(runs(child)) << "the child still writes";
        remove_test_folder(folder);
        EXPECT_FALSE(fs::exists(folder));
    }
    EXPECT_TRUE(bystander.running());
}

TEST_F(AppProcessEnd, WaitingForAProgramThatEndsWaitsForWhatItStarted) {
    for (const std::string start : kChildStarts) {
        SCOPED_TRACE(start);
        const auto folder = home_ / start;
        fs::create_directories(folder);
        AppProcess app(program_, {folder.string(), start, "end"});
        const auto child = wait_for_child(folder);
        ASSERT_GT(child, 0);
        EXPECT_EQ(app.wait(60s), 0);
        EXPECT_FALSE(runs(child)) << "the child still writes";
        EXPECT_TRUE(fs::exists(folder / "late.14")) << "the child ended before its time";
        remove_test_folder(folder);
        EXPECT_FALSE(fs::exists(folder));
    }
}

}  // namespace
}  // namespace velto::e2e
