#include "platform/gtk/website_data_folders.hpp"

#include <glib.h>
#include <sys/stat.h>

namespace velto::platform::gtk {

namespace {

constexpr mode_t kOwnerOnly = S_IRWXU;

}  // namespace

WebsiteDataFolders website_data_folders(const std::string& application_id) {
    return {std::filesystem::path(g_get_user_data_dir()) / application_id,
            std::filesystem::path(g_get_user_cache_dir()) / application_id};
}

void keep_private(const std::filesystem::path& folder) noexcept {
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // Made with the mode it keeps, so no other user ever sees it open.
    ::mkdir(folder.c_str(), kOwnerOnly);
    struct stat found {};
    if (::stat(folder.c_str(), &found) == 0 && S_ISDIR(found.st_mode) &&
        (found.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::chmod(folder.c_str(), found.st_mode & kOwnerOnly);
    }
}

}  // namespace velto::platform::gtk
