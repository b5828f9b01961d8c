// The shell's parts depend one way: no part reaches itself again through the includes of
// others, and the composition root's members are written in shell.cpp alone. A part is a
// folder of src/shell or a loose file by name; shell_handle.cpp goes with the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// QUILLMERE_SOURCE_DIR comes from the build; the tests read the shell sources under it at run
// time.
const fs::path kShellDir = fs::path(QUILLMERE_SOURCE_DIR) / "shell";

// Maps a path relative to the shell folder to its part. A nested file gives its first folder, so
// "bridge/x.cpp" gives "bridge". A root file gives "shell", and any other loose file gives its
// stem, so "menu.cpp" gives "menu".
std::string part_of(const fs::path& relative) {
    if (std::distance(relative.begin(), relative.end()) > 1) {
        return relative.begin()->string();
    }
    const std::string name = relative.filename().string();
    if (name == "shell.hpp" || name == "shell.cpp" || name == "shell_handle.cpp") {
        return "shell";
    }
    return relative.stem().string();
}

std::string read_whole(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct SourceFile {
    fs::path relative;
    std::string text;
};

std::vector<SourceFile> shell_sources() {
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(kShellDir)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".hpp" || extension == ".cpp")) {
            files.push_back({fs::relative(entry.path(), kShellDir), read_whole(entry.path())});
        }
    }
    return files;
}

using Graph = std::map<std::string, std::set<std::string>>;

// Builds the part graph from quoted includes starting with shell/. Every part gets a node even
// with no edges, and includes within one part are skipped, so no part points to itself.
Graph part_includes(const std::vector<SourceFile>& files) {
    static const std::regex kInclude(R"re(#include "shell/([^"]+)")re");
    Graph graph;
    for (const auto& file : files) {
        const auto from = part_of(file.relative);
        graph[from];
        for (std::sregex_iterator it(file.text.begin(), file.text.end(), kInclude), end; it != end;
             ++it) {
            const auto to = part_of(fs::path((*it)[1].str()));
            if (to != from) {
                graph[from].insert(to);
            }
        }
    }
    return graph;
}

// A circle of parts, first part repeated at its end; none when the graph has no circle.
std::optional<std::vector<std::string>> find_circle(const Graph& graph) {
    enum class Mark { unseen, open, done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::optional<std::vector<std::string>> circle;
    // Depth-first search where "open" marks the parts on the current path. Reaching an open part
    // closes a circle: the path from that part on, plus that part again. Once a circle is found
    // every loop returns early without unwinding the path.
    auto visit = [&](auto& self, const std::string& part) -> void {
        marks[part] = Mark::open;
        path.push_back(part);
        for (const auto& next : graph.at(part)) {
            if (circle) {
                return;
            }
            if (marks[next] == Mark::open) {
                circle.emplace(std::find(path.begin(), path.end(), next), path.end());
                circle->push_back(next);
                return;
            }
            // A target with no node of its own is skipped; graph.at would throw for it.
            if (marks[next] == Mark::unseen && graph.contains(next)) {
                self(self, next);
            }
        }
        path.pop_back();
        marks[part] = Mark::done;
    };
    for (const auto& [part, includes] : graph) {
        if (!circle && marks[part] == Mark::unseen) {
            visit(visit, part);
        }
    }
    return circle;
}

TEST(ShellLayers, NoPartReachesItselfThroughTheIncludesOfOthers) {
    const auto graph = part_includes(shell_sources());
    // Fails early on a wrong or empty source folder, where finding no circle would mean nothing.
    ASSERT_TRUE(graph.contains("windows") && graph.contains("bridge")) << kShellDir;
    const auto circle = find_circle(graph);
    std::string shown;
    // Renders the circle as "a -> b -> a" for the failure message.
    for (const auto& part : circle.value_or(std::vector<std::string>{})) {
        shown += (shown.empty() ? "" : " -> ") + part;
    }
    EXPECT_FALSE(circle.has_value()) << shown;
}

TEST(ShellLayers, TheRootsMembersAreWrittenInShellCppAlone) {
    // Matches a member's name followed by "(" anywhere in the text, comments included. The \b
    // keeps names that merely end in "Shell", such as "MyShell::", from matching.
    static const std::regex kMember(R"(\bShell::~?[A-Za-z_]+\s*\()");
    for (const auto& file : shell_sources()) {
        if (file.relative != "shell.cpp") {
            EXPECT_FALSE(std::regex_search(file.text, kMember)) << file.relative;
        }
    }
}

}  // namespace
