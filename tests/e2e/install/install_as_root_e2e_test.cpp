// scripts/install run by root without --system, as `sudo -E` and `sudo HOME=...` run it, in a
// mount namespace of the test's own with empty file systems over /home, /opt and
// /usr/local/share, so nothing of the machine is touched. A home or data folder another user
// owns, and a symbolic link on the way to any target, are refused before anything is written or
// removed; an uninstall removes no tree outside its targets, whatever its entry names.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app_process.hpp"
#include "test_files.hpp"
#include "tree_listing.hpp"

namespace velto::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPrivateFolders[] = {"/home", "/opt", "/usr/local/share"};
constexpr uid_t kOtherUser = 4242;
const fs::path kRootsHome = "/home/admin";  // root's own: refused only for a link in it
const fs::path kOthersHome = "/home/alice";
const std::string kEntryName = "com.quillmere.org.desktop";

using Environment = std::map<std::string, std::string>;

std::optional<int> install(const std::vector<std::string>& arguments,
                           const Environment& environment) {
    AppProcess process(INSTALL_SCRIPT, arguments, environment);
    return process.wait(60s);
}

std::map<std::string, Listing> everything() {
    std::map<std::string, Listing> listings;
    for (const char* folder : kPrivateFolders) {
        listings[folder] = listing_of(folder);
    }
    return listings;
}

// The entry an earlier install of the home would have left, naming the folders it made.
void write_user_entry(const fs::path& applications, const fs::path& home) {
    fs::create_directories(applications);
    write_whole_file(applications / kEntryName,
                     "[Desktop Entry]\nType=Application\nName=Quillmere\nExec=/bin/true\n"
                     "# made=" +
                         (home / "Applications").string() + "\n" +
                         "# made=" + (home / "Applications" / "Quillmere.app").string() + "\n");
}

void make_others_home() {
    fs::create_directories(kOthersHome / "Applications" / "Quillmere.app");
    write_whole_file(kOthersHome / "Applications" / "Quillmere.app" / "quillmere", "alice's");
    write_user_entry(kOthersHome / ".local" / "share" / "applications", kOthersHome);
    for (const auto& item : fs::recursive_directory_iterator(kOthersHome)) {
        ASSERT_EQ(lchown(item.path().c_str(), kOtherUser, kOtherUser), 0);
    }
    ASSERT_EQ(chown(kOthersHome.c_str(), kOtherUser, kOtherUser), 0);
}

// Root's home with `link` (below it) pointing at `target`, a system folder.
void link_in_roots_home(const fs::path& link, const fs::path& target) {
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(target, link);
}

class InstallAsRoot : public ::testing::Test {
  protected:
    // Once, before any thread runs: a process with more than one cannot leave its mount
    // namespace.
    static void SetUpTestSuite() {
        if (geteuid() != 0 || private_) {
            return;
        }
        unsetenv("XDG_DATA_HOME");
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure_ = std::strerror(errno);
            return;
        }
        for (const char* folder : kPrivateFolders) {
            if (mount("tmpfs", folder, "tmpfs", 0, "mode=755") != 0) {
                failure_ = std::string(folder) + ": " + std::strerror(errno);
                return;
            }
        }
        private_ = true;
    }

    // Each test starts from a system install and root's empty home.
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "scripts/install as root needs root";
        }
        ASSERT_TRUE(private_) << "no private mount namespace: " << failure_;
        for (const char* folder : kPrivateFolders) {
            for (const auto& item : fs::directory_iterator(folder)) {
                fs::remove_all(item.path());
            }
        }
        ASSERT_EQ(install({"--system", "--program", "/bin/true"}, {}), 0);
        fs::create_directories(kRootsHome);
    }

    static bool private_;
    static std::string failure_;
};

bool InstallAsRoot::private_ = false;
std::string InstallAsRoot::failure_;

struct RefusedCase {
    std::string name;
    std::function<void()> prepare;
    Environment environment;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedFolders : public InstallAsRoot, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFolders, NeitherInstallNorUninstallWritesOrRemovesAnything) {
    GetParam().prepare();
    const auto before = everything();
    EXPECT_NE(install({"--program", "/bin/true"}, GetParam().environment), 0);
    EXPECT_EQ(everything(), before) << "the install wrote";
    EXPECT_NE(install({"--uninstall"}, GetParam().environment), 0);
    EXPECT_EQ(everything(), before) << "the uninstall removed";
}

const Environment kInRootsHome{{"HOME", kRootsHome.string()}};

const RefusedCase kRefused[] = {
    {"HomeOfAnotherUser", make_others_home, {{"HOME", kOthersHome.string()}}},
    {"DataFolderOfAnotherUser",
     make_others_home,
     {{"HOME", kRootsHome.string()}, {"XDG_DATA_HOME", (kOthersHome / ".local/share").string()}}},
    // The system's entry folder, reached through the home.
    {"LinkedEntryFolder",
     [] {
         link_in_roots_home(kRootsHome / ".local/share/applications",
                            "/usr/local/share/applications");
     },
     kInRootsHome},
    // A link midway: every folder on the way is looked at, not only the last.
    {"LinkedFolderMidway", [] { link_in_roots_home(kRootsHome / ".local", "/usr/local"); },
     kInRootsHome},
    // The system's install tree, which the home's entry says the install made.
    {"LinkedApplicationsFolder",
     [] {
         link_in_roots_home(kRootsHome / "Applications", "/opt");
         write_user_entry(kRootsHome / ".local/share/applications", kRootsHome);
     },
     kInRootsHome},
    {"LinkedInstallTree",
     [] {
         link_in_roots_home(kRootsHome / "Applications" / "Quillmere.app", "/opt/Quillmere.app");
         write_user_entry(kRootsHome / ".local/share/applications", kRootsHome);
     },
     kInRootsHome},
};

INSTANTIATE_TEST_SUITE_P(AsRoot, RefusedFolders, ::testing::ValuesIn(kRefused),
                         [](const auto& refused) { return refused.param.name; });

// Root's own home installs; an entry edited to name the system's folders as made by the
// install takes none of them away, not even an empty one.
TEST_F(InstallAsRoot, UninstallRemovesNoTreeOutsideItsTargets) {
    fs::create_directories("/opt/empty");
    const auto before = everything();
    ASSERT_EQ(install({"--program", "/bin/true"}, kInRootsHome), 0);
    const auto entry = kRootsHome / ".local/share/applications" / kEntryName;
    write_whole_file(entry, read_file(entry) +
                                "# made=/opt/Quillmere.app\n# made=/opt/empty\n# made=/opt\n"
                                "# made=/usr/local/share/applications\n# made=/usr/local/share\n");
    ASSERT_EQ(install({"--uninstall"}, kInRootsHome), 0);
    EXPECT_EQ(everything(), before);
}

}  // namespace
}  // namespace velto::e2e
