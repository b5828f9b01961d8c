// The private folder one install unpacks into. It is locked while the install runs, so the
// next install can tell a folder whose install was killed from one still in use.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace velto {

inline constexpr std::string_view kWorkFolderPrefix = "velto_updated_app";

class InstallWorkFolder {
  public:
    // A new folder (mode 0700) named the prefix and six random characters under `parent`.
    static std::expected<InstallWorkFolder, std::error_code> create(
        const std::filesystem::path& parent);

    InstallWorkFolder(InstallWorkFolder&& other) noexcept;
    InstallWorkFolder& operator=(InstallWorkFolder&&) = delete;
    ~InstallWorkFolder();  // removes the folder with whatever it still holds

    const std::filesystem::path& path() const { return path_; }

  private:
    InstallWorkFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}

    std::filesystem::path path_;
    int lock_ = -1;
};

// Removes the work folders of earlier installs under `parent` that no install holds any more
// (killed during unpacking or right after the swap): only ours, never a link.
void remove_abandoned_work_folders(const std::filesystem::path& parent);

}  // namespace velto
