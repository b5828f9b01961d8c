#include "update_archive.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/sysmacros.h>

#include <memory>
#include <stdexcept>

namespace velto::test {

std::string make_update_archive(const std::vector<ArchiveEntry>& entries) {
    std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    std::size_t room = 1 << 20;
    for (const auto& item : entries) {
        room += item.content.size() + 1024;
    }
    std::string buffer(room, '\0');
    std::size_t used = 0;
    if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) !=
        ARCHIVE_OK) {
        throw std::runtime_error("cannot write a test archive");
    }
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(item.mode));
        archive_entry_set_mtime(entry.get(), 1'700'000'000, 0);
        switch (item.kind) {
            case ArchiveEntry::Kind::file:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
                break;
            case ArchiveEntry::Kind::folder:
                archive_entry_set_filetype(entry.get(), AE_IFDIR);
                break;
            case ArchiveEntry::Kind::symlink:
                archive_entry_set_filetype(entry.get(), AE_IFLNK);
                archive_entry_set_symlink(entry.get(), item.content.c_str());
                break;
            case ArchiveEntry::Kind::hardlink:
                archive_entry_set_filetype(entry.get(), AE_IFREG);
                archive_entry_set_hardlink(entry.get(), item.content.c_str());
                break;
            case ArchiveEntry::Kind::fifo:
                archive_entry_set_filetype(entry.get(), AE_IFIFO);
                break;
            case ArchiveEntry::Kind::device:
                archive_entry_set_filetype(entry.get(), AE_IFCHR);
                archive_entry_set_rdev(entry.get(), makedev(1, 3));
                break;
        }
        archive_write_header(writer.get(), entry.get());
        if (item.kind == ArchiveEntry::Kind::file && !item.content.empty()) {
            archive_write_data(writer.get(), item.content.data(), item.content.size());
        }
    }
    archive_write_close(writer.get());
    buffer.resize(used);
    return buffer;
}

}  // namespace velto::test
