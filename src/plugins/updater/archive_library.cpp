/*
 * Loads the archive library at run time by its soname and resolves each function that extraction
 * needs into an ArchiveLibrary table. archive_library hands out the table obtained through
 * loaded_once, or null when loading failed; extraction then reports the archive as unreadable.
 */
#include "plugins/updater/archive_library.hpp"

#include <optional>

#include "support/loaded_library.hpp"

namespace velto {
namespace {

// The library's name for its ABI, which libarchive has kept since version 3.0.
constexpr const char* kArchiveSoname = "libarchive.so.13";

std::optional<ArchiveLibrary> load_archive() {
    void* library = open_library(kArchiveSoname);
    ArchiveLibrary a{};
    // Twenty-five symbols are resolved into the table's function pointers, each by its exported
    // name.
    const bool resolved = resolve_symbols(
        library, LibrarySymbol{"archive_read_new", a.read_new},
        LibrarySymbol{"archive_read_free", a.read_free},
        LibrarySymbol{"archive_read_support_filter_gzip", a.read_support_filter_gzip},
        LibrarySymbol{"archive_read_support_format_tar", a.read_support_format_tar},
        LibrarySymbol{"archive_read_open_memory", a.read_open_memory},
        LibrarySymbol{"archive_read_next_header", a.read_next_header},
        LibrarySymbol{"archive_read_data_block", a.read_data_block},
        LibrarySymbol{"archive_write_disk_new", a.write_disk_new},
        LibrarySymbol{"archive_write_disk_set_options", a.write_disk_set_options},
        LibrarySymbol{"archive_write_header", a.write_header},
        LibrarySymbol{"archive_write_data_block", a.write_data_block},
        LibrarySymbol{"archive_write_finish_entry", a.write_finish_entry},
        LibrarySymbol{"archive_write_close", a.write_close},
        LibrarySymbol{"archive_write_free", a.write_free},
        LibrarySymbol{"archive_error_string", a.error_string},
        LibrarySymbol{"archive_errno", a.error_number},
        LibrarySymbol{"archive_entry_pathname", a.entry_pathname},
        LibrarySymbol{"archive_entry_set_pathname", a.entry_set_pathname},
        LibrarySymbol{"archive_entry_filetype", a.entry_filetype},
        LibrarySymbol{"archive_entry_hardlink", a.entry_hardlink},
        LibrarySymbol{"archive_entry_set_hardlink", a.entry_set_hardlink},
        LibrarySymbol{"archive_entry_symlink", a.entry_symlink},
        LibrarySymbol{"archive_entry_perm", a.entry_perm},
        LibrarySymbol{"archive_entry_set_perm", a.entry_set_perm},
        LibrarySymbol{"archive_entry_size", a.entry_size});
    // A table is returned only when resolve_symbols reports success, so callers are not handed a
    // table with unresolved entries.
    return resolved ? std::optional(a) : std::nullopt;
}

}  // namespace

// Callers get null when loading failed and must check for it before use, as extract_update_archive
// does.
const ArchiveLibrary* archive_library() {
    return loaded_once<load_archive>();
}

}  // namespace velto
