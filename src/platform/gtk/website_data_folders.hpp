// Where the application's website data lives, kept for the user alone: the session's cookies
// and local storage are as good as the user's password to the service.
#pragma once

#include <filesystem>
#include <string>

namespace velto::platform::gtk {

struct WebsiteDataFolders {
    std::filesystem::path data;   // $XDG_DATA_HOME/<id>: cookies, local storage
    std::filesystem::path cache;  // $XDG_CACHE_HOME/<id>
};

WebsiteDataFolders website_data_folders(const std::string& application_id);

// Makes `folder` (its parents as usual) open to its owner alone, before anything writes into
// it, and takes group and other access off one an earlier version left open; access the owner
// took away stays away. Best effort: what cannot be made shows when the folder is used.
void keep_private(const std::filesystem::path& folder) noexcept;

}  // namespace velto::platform::gtk
