// libarchive, loaded when the first update archive is unpacked: no page needs it, nor the
// libraries it brings, before then.
#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace velto {

// The entry points the archive extraction calls.
struct ArchiveLibrary {
    decltype(&archive_read_new) read_new;
    decltype(&archive_read_free) read_free;
    decltype(&archive_read_support_filter_gzip) read_support_filter_gzip;
    decltype(&archive_read_support_format_tar) read_support_format_tar;
    decltype(&archive_read_open_memory) read_open_memory;
    decltype(&archive_read_next_header) read_next_header;
    decltype(&archive_read_data_block) read_data_block;
    decltype(&archive_write_disk_new) write_disk_new;
    decltype(&archive_write_disk_set_options) write_disk_set_options;
    decltype(&archive_write_header) write_header;
    decltype(&archive_write_data_block) write_data_block;
    decltype(&archive_write_finish_entry) write_finish_entry;
    decltype(&archive_write_close) write_close;
    decltype(&archive_write_free) write_free;
    decltype(&archive_error_string) error_string;
    decltype(&archive_errno) error_number;
    decltype(&archive_entry_pathname) entry_pathname;
    decltype(&archive_entry_set_pathname) entry_set_pathname;
    decltype(&archive_entry_filetype) entry_filetype;
    decltype(&archive_entry_hardlink) entry_hardlink;
    decltype(&archive_entry_set_hardlink) entry_set_hardlink;
    decltype(&archive_entry_symlink) entry_symlink;
    decltype(&archive_entry_perm) entry_perm;
    decltype(&archive_entry_set_perm) entry_set_perm;
    decltype(&archive_entry_size) entry_size;
};

// Loaded once, on the first call; later calls return the same. Null when the library cannot
// be loaded, then and on every later call.
const ArchiveLibrary* archive_library();

}  // namespace velto
