/*
 * Spawns the entry probe under /bin/sh, or directly, and checks what a parent process sees: the
 * exit status, whether a signal ended the process, and the text written to standard error.
 * run_probe maps a close-on-exec pipe onto descriptor 3 of the shell. With the default
 * redirections, the probe's standard error goes into that pipe and descriptor 3 is closed before
 * the probe runs. The parent reads the pipe to end of file and only then waits. The cases cover a
 * failing context build, a thread that cannot start, a failed allocation, closed standard streams
 * and a report written into a pipe with no reader.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include <gtest/gtest.h>

// Passed to posix_spawn so the shell and the probe inherit the test's environment.
extern char** environ;

namespace {

// status holds the exit code only after a normal exit and stays -1 otherwise; error_text is
// everything read from the pipe.
struct Outcome {
    int status = -1;
    bool signalled = false;
    std::string error_text;
};

// Runs the probe through the shell so a test can close or redirect its streams; what the
// probe writes to descriptor 3 is collected. The pipe's own descriptors close on exec: the
// lowest free ones may be 3 and 4 themselves (run alone, or under env -i).
Outcome run_probe(const std::string& mode, const std::string& redirections = "2>&3 3>&-") {
    int pipe_fds[2];
    EXPECT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    // exec makes the shell replace itself with the probe, so the pid waited on is the probe itself
    // and its signal or exit status reaches waitpid directly; the shell applies the redirections
    // first, e.g. 2>&3 points standard error at the pipe and 3>&- then closes 3.
    const std::string command =
        "exec " + std::string(ENTRY_PROBE) + " " + mode + " " + redirections;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptor 3 becomes the pipe's write end and, unlike the original pipe
    // descriptors, stays open across exec.
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's copy of the write end lets read return 0 once the child has closed its
    // own; without this the loop below would block forever.
    close(pipe_fds[1]);
    Outcome outcome;
    std::array<char, 4096> buffer{};
    // Reading to end of file before waitpid keeps a child that fills the pipe buffer from stalling
    // both sides; a read error, which returns -1, also ends the loop.
    for (ssize_t n; (n = read(pipe_fds[0], buffer.data(), buffer.size())) > 0;) {
        outcome.error_text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    outcome.signalled = WIFSIGNALED(wait_status);
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    return outcome;
}

// failing_build in the probe throws with location src/main:10:10; the positions found in the text
// require the thread banner, then that location, then the message, and last the main thread's
// line.
TEST(ProcessStart, ContextFailureReportsThreadFirstThenMainAndEnds101) {
    const Outcome outcome = run_probe("context-fails");
    EXPECT_EQ(outcome.status, 101);
    const auto thread_report =
        outcome.error_text.find("thread 'generated velto context creation' (");
    const auto location = outcome.error_text.find("src/main:10:10");
    const auto message =
        outcome.error_text.find("called `Result::unwrap()` on an `Err` value: bad version");
    const auto main_line =
        outcome.error_text.find("the generated application context failed during its creation");
    ASSERT_NE(thread_report, std::string::npos) << outcome.error_text;
    EXPECT_LT(thread_report, location);
    EXPECT_LT(location, message);
    ASSERT_NE(main_line, std::string::npos) << outcome.error_text;
    EXPECT_LT(message, main_line);
}

// The probe sets the version to 3.1 inside the real build steps; its shell callback aborts, so
// reaching it would end in a signal instead of status 101. Only the prefix of the unwrap message
// is matched because the parse error text follows it.
TEST(ProcessStart, ABuiltInTextThatDoesNotParseStopsTheStart) {
    const Outcome outcome = run_probe("built-in-text-fails");
    EXPECT_EQ(outcome.status, 101);
    const auto thread_report =
        outcome.error_text.find("thread 'generated velto context creation' (");
    const auto message = outcome.error_text.find(
        " at src/main:10:10:\ncalled `Result::unwrap()` on an `Err` value: ");
    const auto main_line =
        outcome.error_text.find("the generated application context failed during its creation");
    ASSERT_NE(thread_report, std::string::npos) << outcome.error_text;
    ASSERT_NE(message, std::string::npos) << outcome.error_text;
    ASSERT_NE(main_line, std::string::npos) << outcome.error_text;
    EXPECT_LT(thread_report, message);
    EXPECT_LT(message, main_line);
}

// The probe asks for a stack of SIZE_MAX / 2 bytes, so the thread cannot be created; the report
// must come from thread 'main' with the 8MiB wording.
TEST(ProcessStart, ThreadThatCannotStartIsFatal) {
    const Outcome outcome = run_probe("no-thread");
    EXPECT_EQ(outcome.status, 101);
    EXPECT_NE(outcome.error_text.find("thread 'main'"), std::string::npos);
    EXPECT_NE(outcome.error_text.find("unable to create thread with 8MiB stack: "),
              std::string::npos)
        << outcome.error_text;
}

// 1125899906842624 is 1 << 50, the size of the vector the probe requests; standard error must hold
// exactly that one line, and a signal must end the process.
TEST(ProcessStart, AFailedAllocationAbortsWithItsSizeAndNoReport) {
    const Outcome outcome = run_probe("allocation-fails");
    EXPECT_TRUE(outcome.signalled);
    EXPECT_EQ(outcome.error_text, "memory allocation of 1125899906842624 bytes failed\n");
}

// The shell closes all three standard descriptors before exec, and the probe reports on descriptor
// 3, which stays open, what each one now points to.
TEST(ProcessStart, ReopensClosedStandardStreamsOnDevNull) {
    const Outcome outcome = run_probe("streams", "0<&- 1>&- 2>&-");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.error_text, "0 /dev/null\n1 /dev/null\n2 /dev/null\n");
}

// The probe is spawned without the shell, with standard error on a pipe whose read end is already
// closed, so writing the report meets a broken pipe; the process must still exit normally with
// 101, not die of a signal.
TEST(ProcessStart, FailureIntoClosedPipeStillEnds101) {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
    close(pipe_fds[0]);  // the reader is gone before the report is written
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    const char* argv[] = {ENTRY_PROBE, "main-fails", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, ENTRY_PROBE, &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    EXPECT_FALSE(WIFSIGNALED(wait_status));
    EXPECT_EQ(WEXITSTATUS(wait_status), 101);
}

}  // namespace
