/*
 * Unpacks a gzip tar held in memory into a directory, using the archive library loaded at run
 * time. place_entry rewrites each entry header to an absolute path under the target with its first
 * component dropped, checks its links and masks its permissions; the entry is then written with
 * its data. An entry that names only the top folder is skipped. After the last entry the writer is
 * closed and every symbolic link in the unpacked tree is resolved beneath the directory, so a
 * chain of links cannot reach outside. The first refusal or error stops extraction and leaves on
 * disk whatever was already written.
 */
#include "plugins/updater/archive_extraction.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include <memory>
#include <optional>
#include <vector>

#include "plugins/updater/app_bundle.hpp"
#include "plugins/updater/archive_library.hpp"

namespace velto {
namespace {

// Frees a reader or a writer with the library's own call for it.
struct ArchiveFree {
    // The library's free call for this kind of object, since readers and writers are freed by
    // different calls.
    int (*free)(archive*);
    void operator()(archive* a) const { free(a); }
};
using OwnedArchive = std::unique_ptr<archive, ArchiveFree>;

// The path's components with the first dropped; none when it leaves the directory.
std::optional<std::vector<std::string>> inner_components(std::string_view path) {
    if (path.starts_with('/')) {
        return std::nullopt;
    }
    std::vector<std::string> components;
    bool first = true;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty parts from doubled or trailing slashes and "." parts are skipped and do not count
        // as the first component.
        if (part.empty() || part == ".") {
            continue;
        }
        // ".." is refused anywhere, even where it would stay inside, so "a/b/../c" fails.
        if (part == "..") {
            return std::nullopt;
        }
        // The first real component is dropped: "app/bin/tool" gives {"bin", "tool"}, and "./app/"
        // gives an empty list.
        if (first) {
            first = false;
            continue;
        }
        components.emplace_back(part);
    }
    return components;
}

// True when a symbolic link at `link` (components under the root) pointing at `target` stays
// inside the root.
bool link_stays_inside(const std::vector<std::string>& link, std::string_view target) {
    // An empty or absolute target is refused outright.
    if (target.empty() || target.starts_with('/')) {
        return false;
    }
    // Resolution starts in the link's own folder, so link must hold at least one component;
    // place_entry calls this only with a non-empty list.
    std::vector<std::string> at(link.begin(), link.end() - 1);
    while (!target.empty()) {
        const auto slash = target.find('/');
        const auto part = target.substr(0, slash);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        // A ".." below the root fails. For a link at {"bin", "up"}, the target "../x" reaches
        // {"x"} and stays inside, while "../../x" pops past the root and fails.
        if (part == "..") {
            if (at.empty()) {
                return false;
            }
            at.pop_back();
        } else {
            at.emplace_back(part);
        }
    }
    return true;
}

std::filesystem::path joined(const std::filesystem::path& root,
                             const std::vector<std::string>& components) {
    auto path = root;
    for (const auto& component : components) {
        path /= component;
    }
    return path;
}

std::string refused(std::string_view path, std::string_view why) {
    return "refused archive entry \"" + std::string(path) + "\": " + std::string(why);
}

// Points the entry at its place under `into`; the reason when it may not be unpacked.
std::expected<bool, std::string> place_entry(const ArchiveLibrary& a, archive_entry* entry,
                                             const std::filesystem::path& into) {
    const char* raw = a.entry_pathname(entry);
    // A missing pathname is read as empty; inner_components turns that into an empty list, so the
    // entry is skipped.
    const std::string name = raw != nullptr ? raw : "";
    const auto components = inner_components(name);
    if (!components) {
        return std::unexpected(refused(name, "it leaves the update directory"));
    }
    if (components->empty()) {
        return false;  // the bundle's own folder: the directory itself
    }
    const auto type = a.entry_filetype(entry);
    // A hard link's target is an archive path as well, so it gets the same first-component drop,
    // must name something below the root, and is rewritten to its absolute path under into.
    if (const char* hardlink = a.entry_hardlink(entry)) {
        const auto target = inner_components(hardlink);
        if (!target || target->empty()) {
            return std::unexpected(refused(name, "its hard link leaves the update directory"));
        }
        a.entry_set_hardlink(entry, joined(into, *target).c_str());
    } else if (type == AE_IFLNK) {
        const char* target = a.entry_symlink(entry);
        if (target == nullptr || !link_stays_inside(*components, target)) {
            return std::unexpected(refused(name, "its link points outside the update directory"));
        }
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        return std::unexpected(refused(name, "only files, folders and links are unpacked"));
    }
    a.entry_set_pathname(entry, joined(into, *components).c_str());
    // Masking to 0777 drops the set-user, set-group and sticky bits; for example, 04755 becomes
    // 0755.
    a.entry_set_perm(entry, a.entry_perm(entry) & 0777);
    return true;
}

std::string archive_text(const ArchiveLibrary& a, archive* which) {
    const char* text = a.error_string(which);
    // Falls back to a fixed text when the library gives none.
    return text != nullptr ? text : "unreadable update archive";
}

// A write the system refused carries the system's error number; the library's own refusals
// carry none, and keep the library's text.
std::string write_text(const ArchiveLibrary& a, archive* writer) {
    const int number = a.error_number(writer);
    // A number of 0 or below means the library refused the write itself, so its own text is kept.
    return number > 0 ? os_error_text(std::error_code(number, std::generic_category()))
                      : archive_text(a, writer);
}

std::expected<void, std::string> copy_data(const ArchiveLibrary& a, archive* reader,
                                           archive* writer) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    // Copies block by block until the reader reports the end of the entry's data; a failure on
    // either side ends the copy with that side's text.
    for (;;) {
        const int read = a.read_data_block(reader, &block, &size, &offset);
        if (read == ARCHIVE_EOF) {
            return {};
        }
        if (read != ARCHIVE_OK) {
            return std::unexpected(archive_text(a, reader));
        }
        if (a.write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            return std::unexpected(write_text(a, writer));
        }
    }
}

// Opens `relative` under the folder `root`, following links, but never above it.
int open_beneath(int root, const std::filesystem::path& relative) {
    // O_PATH opens without reading, and RESOLVE_BENEATH makes the kernel fail with EXDEV when
    // resolution would leave root, through links as well.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    return static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
}

// Each link checked alone can stay inside while a chain of them leaves ("up -> .." and then
// "out -> up/d/up/../../x"): every link is resolved in the tree as unpacked, the others
// included. A dangling or looping link stays inside; it opens nothing.
std::expected<void, std::string> links_stay_inside(const std::filesystem::path& into) {
    // The root is opened once as a directory handle, so every link is resolved against the same
    // unpacked tree.
    const int root = ::open(into.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        return std::unexpected(os_error_text(std::error_code(errno, std::generic_category())));
    }
    std::error_code error;
    std::expected<void, std::string> outcome;
    for (std::filesystem::recursive_directory_iterator it(into, error), end; !error && it != end;
         it.increment(error)) {
        // The walk does not descend through links to folders, so each link is visited once, where
        // it lies in the real tree.
        if (!it->is_symlink(error)) {
            continue;
        }
        const auto relative = it->path().lexically_relative(into);
        const int opened = open_beneath(root, relative);
        // A link that opens, or that fails as dangling (ENOENT), through a non-folder (ENOTDIR) or
        // in a loop (ELOOP), counts as staying inside.
        if (opened >= 0) {
            ::close(opened);
        } else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
            // Anything else, a kernel without the call included, is not proof that it stays.
            outcome = std::unexpected(refused(
                relative.string(), errno == EXDEV ? "its link points outside the update directory"
                                                  : "its link cannot be resolved"));
            // The first refused link ends the walk.
            break;
        }
    }
    ::close(root);
    // A walk error is reported only when no link was refused, so a refusal keeps its own text.
    if (outcome && error) {
        return std::unexpected(os_error_text(error));
    }
    return outcome;
}

}  // namespace

std::expected<void, std::string> extract_update_archive(std::span<const std::uint8_t> bytes,
                                                        const std::filesystem::path& into) {
    const ArchiveLibrary* library = archive_library();
    // Without the archive library this fails before anything is written.
    if (library == nullptr) {
        return std::unexpected("cannot read the update archive");
    }
    const ArchiveLibrary& a = *library;
    OwnedArchive reader(a.read_new(), {a.read_free});
    OwnedArchive writer(a.write_disk_new(), {a.write_free});
    if (!reader || !writer) {
        return std::unexpected("cannot read the update archive");
    }
    a.read_support_filter_gzip(reader.get());
    a.read_support_format_tar(reader.get());
    // No writing through links and no ".." even where the checks above missed one.
    a.write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                               ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                               ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                               ARCHIVE_EXTRACT_UNLINK);
    // The reader reads straight from bytes, which must stay alive until the loop ends.
    if (a.read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return std::unexpected(archive_text(a, reader.get()));
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int next = a.read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        if (next != ARCHIVE_OK) {
            return std::unexpected(archive_text(a, reader.get()));
        }
        auto placed = place_entry(a, entry, into);
        if (!placed) {
            return std::unexpected(placed.error());
        }
        if (!*placed) {
            continue;
        }
        if (a.write_header(writer.get(), entry) != ARCHIVE_OK) {
            return std::unexpected(write_text(a, writer.get()));
        }
        // Only entries with a size have data to copy; folders, links and empty files go straight
        // to being finished.
        if (a.entry_size(entry) > 0) {
            if (auto copied = copy_data(a, reader.get(), writer.get()); !copied) {
                return copied;
            }
        }
        if (a.write_finish_entry(writer.get()) != ARCHIVE_OK) {
            return std::unexpected(write_text(a, writer.get()));
        }
    }
    // Closing the writer applies what it deferred, such as folder times and permissions, so its
    // failure is reported as well.
    if (a.write_close(writer.get()) != ARCHIVE_OK) {
        return std::unexpected(write_text(a, writer.get()));
    }
    // The link walk runs only after closing, once every link of the tree is on disk.
    return links_stay_inside(into);
}

}  // namespace velto
