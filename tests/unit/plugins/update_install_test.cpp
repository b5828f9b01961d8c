// Installing over a copied install directory: the new tree arrives whole or not at all.
#include "plugins/updater/update_install.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "plugins/updater/admin_swap.hpp"
#include "plugins/updater/install_work_folder.hpp"
#include "update_archive.hpp"

// POSIX leaves this declaration to the program. Passing it to posix_spawn lets the child inherit
// the test's environment, including a PATH changed by the administrator swap test.
extern char** environ;

namespace velto {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

// Reads the whole file in binary mode. A missing file gives an empty string rather than an error,
// which the administrator swap test relies on when the install path holds no marker.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Views the string's bytes without copying. The span is only good while the string lives; a
// temporary such as new_app() lasts until the end of the full expression that contains the install
// call.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// This path is never executed. run_authorized only checks that the first argument equals it and
// then drops it.
constexpr const char* kAuthorizationProgram = "/test/authorize";

// Runs the argument vector without its first element (the authorization program), as an
// agent that grants would.
bool run_authorized(const std::vector<std::string>& arguments) {
    // Starting at index 1 makes the real program both the path to spawn and its own argv[0].
    // posix_spawn does no PATH search, so arguments[1] must be a path.
    std::vector<char*> argv;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        argv.push_back(const_cast<char*>(arguments[i].c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    int status = 0;
    // The chain stops at the first failure: a wrong first argument refuses without spawning
    // anything. A child counts as granted only if it exits normally with status 0, so death by a
    // signal is a refusal.
    return arguments.at(0) == kAuthorizationProgram &&
           posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Refusing the swap with permission denied sends the install down the administrator path, as the
// table in AFailureAtAnyStep notes.
std::optional<std::error_code> swap_refused(InstallStep step) {
    if (step == InstallStep::swap) {
        return std::make_error_code(std::errc::permission_denied);
    }
    return std::nullopt;
}

// Each test gets a fresh root under the system temporary directory, named from the process id and
// the test name, so tests do not share files. The install directory's name holds a space, both
// quote marks and a backslash, so any step that quotes it for a shell is exercised.
class UpdateInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears leftovers from an earlier run that was killed with the same process id and test
        // name.
        root_ = fs::temp_directory_path() /
                ("update-install-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        bundle_ = root_ / "install dir 'with\" quote\\.app";
        fs::create_directories(bundle_);
        std::ofstream(bundle_ / "quillmere") << "old program";
        std::ofstream(bundle_ / "old-only") << "old";
        // Work folders go under the test's own root, which lets
        // expect_nothing_left_in_temporary_folder see anything left behind; run is the granting
        // agent above.
        environment_.temporary_folder = root_ / "tmp";
        environment_.authorization_program = kAuthorizationProgram;
        environment_.run = run_authorized;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The old tree is in place only if the old content is kept, the old-only file is still there,
    // and the new archive's marker is absent.
    void expect_old_app_untouched() const {
        EXPECT_EQ(read_file(bundle_ / "quillmere"), "old program");
        EXPECT_TRUE(fs::exists(bundle_ / "old-only"));
        EXPECT_FALSE(fs::exists(bundle_ / "marker"));
    }
    // Besides an empty tmp, only tmp and the install directory may remain in the root. Anything
    // else, such as an old tree moved beside the install path, is reported by name.
    void expect_nothing_left_in_temporary_folder() const {
        EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
        for (const auto& entry : fs::directory_iterator(root_)) {
            const auto name = entry.path().filename().string();
            EXPECT_TRUE(name == "tmp" || entry.path() == bundle_) << name << " left behind";
        }
    }

    // All entries sit under one top folder. The set-user-id mode 04755, a relative symlink and a
    // hard link, whose target is an archive name, exercise mode handling and link resolution.
    static std::string new_app() {
        return test::make_update_archive({
            {"Quillmere.app/", Kind::folder, "", 0755},
            {"Quillmere.app/quillmere", Kind::file, "new program", 04755},
            {"Quillmere.app/marker", Kind::file, "new", 0644},
            {"Quillmere.app/lib/", Kind::folder, "", 0755},
            {"Quillmere.app/lib/link", Kind::symlink, "../marker"},
            {"Quillmere.app/again", Kind::hardlink, "Quillmere.app/marker"},
        });
    }

    fs::path root_;
    fs::path bundle_;
    InstallEnvironment environment_;
};

// The top folder's contents become the install directory: both links read "new" through marker.
// old-only is gone, so the directory is replaced, not merged.
TEST_F(UpdateInstall, ReplacesTheDirectoryWithTheArchivesContent) {
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "quillmere"), "new program");
    EXPECT_EQ(read_file(bundle_ / "lib/link"), "new");
    EXPECT_EQ(read_file(bundle_ / "again"), "new");
    EXPECT_FALSE(fs::exists(bundle_ / "old-only"));
    EXPECT_EQ(fs::status(bundle_ / "quillmere").permissions(), fs::perms(0755))
        << "set-user-id dropped";
    expect_nothing_left_in_temporary_folder();
}

// In the chain cases d1/up points at the top folder, so "up/d1/up/../../escape" resolves to
// top/d1/up, which is top again, then two levels above it. Read lexically from d1 it ends at
// d1/up/escape, inside the tree. In the second chain case the escaping link is written before the
// link it goes through exists, so checking each entry only as it is written would pass it.
TEST_F(UpdateInstall, RefusesEntriesThatLeaveTheDirectory) {
    const struct {
        const char* name;
        std::vector<ArchiveEntry> entries;
    } cases[] = {
        {"absolute", {{"/tmp/escaped", Kind::file, "x"}}},
        {"dot dot", {{"Quillmere.app/../../escaped", Kind::file, "x"}}},
        {"link outside", {{"Quillmere.app/l", Kind::symlink, "../../escaped"}}},
        {"absolute link", {{"Quillmere.app/l", Kind::symlink, "/etc/passwd"}}},
        {"hard link outside", {{"Quillmere.app/h", Kind::hardlink, "../../escaped"}}},
        {"absolute hard link", {{"Quillmere.app/h", Kind::hardlink, "/etc/passwd"}}},
        {"fifo", {{"Quillmere.app/f", Kind::fifo}}},
        {"device", {{"Quillmere.app/d", Kind::device}}},
        // Each link alone stays inside; through the first, the second leaves.
        {"chain of links",
         {{"Quillmere.app/d1/", Kind::folder, "", 0755},
          {"Quillmere.app/d1/up", Kind::symlink, ".."},
          {"Quillmere.app/d1/out", Kind::symlink, "up/d1/up/../../escape"}}},
        {"chain made by a later link",
         {{"Quillmere.app/d1/", Kind::folder, "", 0755},
          {"Quillmere.app/d1/out", Kind::symlink, "up/d1/up/../../escape"},
          {"Quillmere.app/d1/up", Kind::symlink, ".."}}},
    };
    for (const auto& c : cases) {
        auto entries = c.entries;
        // The marker goes first so that something is already written when the bad entry arrives,
        // and the refusal must undo it.
        entries.insert(entries.begin(), {"Quillmere.app/marker", Kind::file, "new"});
        const auto archive = test::make_update_archive(entries);
        const auto installed = install_update(bytes_of(archive), bundle_, environment_);
        EXPECT_FALSE(installed) << c.name;
        expect_old_app_untouched();
        expect_nothing_left_in_temporary_folder();
        // /tmp/escaped is the target of the absolute case; it is checked after every row.
        EXPECT_FALSE(fs::exists("/tmp/escaped")) << c.name;
    }
}

// Each row injects a failure at one step through environment_.fault and expects the error to
// contain the row's text. Failures at make_directory and swap surface the system's text, while the
// unpack row expects "injected failure".
TEST_F(UpdateInstall, AFailureAtAnyStepLeavesTheOldAppInPlace) {
    const struct {
        InstallStep step;
        std::errc error;
        const char* text;
    } cases[] = {
        {InstallStep::make_directory, std::errc::no_space_on_device, "No space left on device"},
        {InstallStep::unpack, std::errc::io_error, "injected failure"},
        {InstallStep::swap, std::errc::io_error, "Input/output error (os error 5)"},
        // Permission denied takes the administrator path, which fails without an agent.
        {InstallStep::swap, std::errc::permission_denied, "Failed to move the new app into place"},
    };
    for (const auto& c : cases) {
        // Reassigned for each row. When the row is permission denied, the hook also fails
        // admin_swap, so the administrator path cannot rescue the install either.
        environment_.fault = [&](InstallStep step) -> std::optional<std::error_code> {
            if (step == c.step ||
                (c.error == std::errc::permission_denied && step == InstallStep::admin_swap)) {
                return std::make_error_code(c.error);
            }
            return std::nullopt;
        };
        const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
        ASSERT_FALSE(installed);
        // Only containment is checked, so the surrounding wording of the error may vary.
        EXPECT_NE(installed.error().find(c.text), std::string::npos) << installed.error();
        expect_old_app_untouched();
        expect_nothing_left_in_temporary_folder();
    }
}

// invalid_argument at the swap step is the case this test's name calls a file system that cannot
// exchange. The install still succeeds by moving the old tree aside.
TEST_F(UpdateInstall, MovesAsideWhereTheFileSystemCannotExchange) {
    environment_.fault = [](InstallStep step) -> std::optional<std::error_code> {
        if (step == InstallStep::swap) {
            return std::make_error_code(std::errc::invalid_argument);
        }
        return std::nullopt;
    };
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "marker"), "new");
    expect_nothing_left_in_temporary_folder();
}

// swap_refused forces the administrator path, and run is wrapped to record every request; exactly
// one is expected. The first five arguments are fixed: the authorization program, /bin/sh -c, the
// swap script, and a name that sh takes as $0. The install path travels as a separate argument,
// not inside the script text.
TEST_F(UpdateInstall, OneAuthorizationSwapsExactlyTheBundlePath) {
    environment_.fault = swap_refused;
    std::vector<std::vector<std::string>> asked;
    environment_.run = [&](const std::vector<std::string>& arguments) {
        asked.push_back(arguments);
        return run_authorized(arguments);
    };
    const auto installed = install_update(bytes_of(new_app()), bundle_, environment_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(bundle_ / "marker"), "new");
    EXPECT_FALSE(fs::exists(bundle_ / "old-only"));
    ASSERT_EQ(asked.size(), 1u);
    const std::vector<std::string> fixed(asked[0].begin(), asked[0].begin() + 5);
    EXPECT_EQ(fixed, (std::vector<std::string>{kAuthorizationProgram, "/bin/sh", "-c",
                                               std::string(kAdminSwapScript), "velto-admin-swap"}));
    // Index 5 is not pinned; index 6 must be exactly the install path, quotes and backslash
    // included.
    EXPECT_EQ(asked[0].at(6), bundle_.string());
    expect_nothing_left_in_temporary_folder();
}

// The swap command as the authorization program runs it, with `mv` failing where a row says:
// the install path always holds one whole tree, and the old one is never removed unless the
// new one is in place.
TEST_F(UpdateInstall, TheAdministratorSwapNeverLosesTheOldTree) {
    // A fake mv placed ahead of the real one on PATH. Each mv call is a separate process, so the
    // count of refused moves onto the install path is kept in the COUNT file between calls.
    const auto fake_bin = root_ / "bin";
    fs::create_directories(fake_bin);
    // Fails a move onto the install path as often as FAIL_INTO_BUNDLE says.
    std::ofstream(fake_bin / "mv") << R"sh(#!/bin/sh
last=; for a in "$@"; do last=$a; done
done_before=$(cat "$COUNT" 2>/dev/null || echo 0)
if [ "$last" = "$BUNDLE" ] && [ "$done_before" -lt "$FAIL_INTO_BUNDLE" ]; then
    echo $((done_before + 1)) >"$COUNT"
    exit 1
fi
exec /bin/mv "$@"
)sh";
    // Must be executable, or the shell's PATH search would skip it and use the real mv.
    fs::permissions(fake_bin / "mv", fs::perms(0755));
    // A prepared new tree handed straight to the swap command, bypassing unpacking.
    const auto staged = root_ / "staged";
    fs::create_directories(staged);
    std::ofstream(staged / "marker") << "new";
    const struct {
        const char* name;
        int failures;
        bool installed;
    } cases[] = {{"move in succeeds", 0, true},
                 {"move in fails, old tree moved back", 1, false},
                 {"move back fails too", 2, false}};
    // Saved so it can be restored right after the command, before the fake mv could affect
    // anything else.
    const std::string path = std::getenv("PATH");
    for (const auto& c : cases) {
        const auto count = root_ / "count";
        // Removing the count starts each row from zero refused moves.
        fs::remove(count);
        ::setenv("BUNDLE", bundle_.c_str(), 1);
        ::setenv("COUNT", count.c_str(), 1);
        ::setenv("FAIL_INTO_BUNDLE", std::to_string(c.failures).c_str(), 1);
        ::setenv("PATH", (fake_bin.string() + ":" + path).c_str(), 1);
        // With one failure the move in fails and the move back of the old tree, the second move
        // onto the install path, succeeds. With two failures both moves fail.
        const bool swapped =
            run_authorized(admin_swap_command(kAuthorizationProgram, staged, bundle_));
        ::setenv("PATH", path.c_str(), 1);
        EXPECT_EQ(swapped, c.installed) << c.name;
        std::vector<fs::path> kept;
        // Leftovers are looked for beside the install path, in the root, by the swap folder's
        // prefix; each one's old subfolder is collected.
        for (const auto& entry : fs::directory_iterator(root_)) {
            if (entry.path().filename().string().starts_with(".velto_admin_swap")) {
                kept.push_back(entry.path() / "old");
            }
        }
        if (c.failures < 2) {
            // With fewer than two failures the install path holds one whole tree, the new one or
            // the old one, and no moved-aside copy remains. A missing marker reads as "".
            EXPECT_EQ(read_file(bundle_ / "marker"), c.installed ? "new" : "") << c.name;
            EXPECT_EQ(fs::exists(bundle_ / "old-only"), !c.installed) << c.name;
            EXPECT_TRUE(kept.empty()) << c.name;
        } else {
            // The old tree stays beside the install path, whole.
            ASSERT_EQ(kept.size(), 1u) << c.name;
            EXPECT_EQ(read_file(kept[0] / "quillmere"), "old program");
            // Removed so the next row's scan starts clean.
            fs::remove_all(kept[0].parent_path());
        }
        EXPECT_TRUE(fs::exists(staged / "marker")) << "the staged tree is only copied";
        // Rebuilds the old tree as SetUp made it, so every row starts from the same state.
        fs::remove_all(bundle_);
        fs::create_directories(bundle_);
        std::ofstream(bundle_ / "quillmere") << "old program";
        std::ofstream(bundle_ / "old-only") << "old";
    }
}

// A directory that is not recognised as the install tree is refused before anything is written:
// the user's files stay and tmp stays empty. own_install_tree only answers for system paths, and
// the fixture's install directory is accepted.
TEST_F(UpdateInstall, ReplacesOnlyItsOwnInstallTree) {
    const auto downloads = root_ / "Downloads";
    fs::create_directories(downloads / "photos");
    std::ofstream(downloads / "quillmere") << "program";
    std::ofstream(downloads / "my-thesis.odt") << "thesis";
    std::ofstream(downloads / "photos/cat.jpg") << "cat";
    const auto installed = install_update(bytes_of(new_app()), downloads, environment_);
    ASSERT_FALSE(installed);
    // The message quotes the path, so the search includes the quote marks.
    EXPECT_NE(installed.error().find("\"" + downloads.string() + "\" is not the client's own"),
              std::string::npos)
        << installed.error();
    // Never installed into here, even with the check broken: only asked.
    EXPECT_FALSE(own_install_tree("/usr/bin"));
    EXPECT_FALSE(own_install_tree("/"));
    EXPECT_EQ(read_file(downloads / "my-thesis.odt"), "thesis");
    EXPECT_EQ(read_file(downloads / "photos/cat.jpg"), "cat");
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    EXPECT_TRUE(own_install_tree(bundle_));
}

// Three prefixed entries sit in tmp: a work folder held by a live InstallWorkFolder, an abandoned
// one with nested content, and a symlink to a folder outside. A successful install removes only
// the abandoned one. held stays alive until the end of the test, covering the install call.
TEST_F(UpdateInstall, RemovesOnlyWhatKilledInstallsLeft) {
    const auto temporary = root_ / "tmp";
    auto held = InstallWorkFolder::create(temporary);
    ASSERT_TRUE(held);
    std::ofstream(held->path() / "in-use") << "x";
    const auto abandoned = temporary / (std::string(kWorkFolderPrefix) + "dead01");
    fs::create_directories(abandoned / "app/deep");
    std::ofstream(abandoned / "app/deep/file") << "x";
    const auto elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep") << "x";
    // The link's name carries the prefix, so choosing by name alone would select it.
    fs::create_directory_symlink(elsewhere,
                                 temporary / (std::string(kWorkFolderPrefix) + "link01"));
    std::ofstream(temporary / "unrelated") << "x";

    ASSERT_TRUE(install_update(bytes_of(new_app()), bundle_, environment_));
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(held->path() / "in-use")) << "an install still holds it";
    EXPECT_TRUE(fs::exists(elsewhere / "keep")) << "a link is not followed";
    EXPECT_TRUE(fs::exists(temporary / "unrelated"));
}

}  // namespace
}  // namespace velto
