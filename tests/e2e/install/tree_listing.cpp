/*
 * Walks a tree recursively and maps each entry's path, relative to the top, to a short
 * description, so listings taken before and after a run compare with ==.
 */
#include "tree_listing.hpp"

#include <functional>

#include "test_files.hpp"

namespace velto::e2e {

namespace fs = std::filesystem;

Listing listing_of(const fs::path& top) {
    Listing listing;
    for (const auto& item : fs::recursive_directory_iterator(top)) {
        const auto name = fs::relative(item.path(), top).string();
        // Checked before is_directory, which follows links, so a link to a folder is listed as a
        // link and the default walk does not enter it.
        if (item.is_symlink()) {
            listing[name] = "link " + fs::read_symlink(item.path()).string();
        } else if (item.is_directory()) {
            listing[name] = "folder";
        } else {
            const auto bytes = read_file(item.path());
            listing[name] = "file " + std::to_string(bytes.size()) + " " +
                            std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    return listing;
}

}  // namespace velto::e2e
