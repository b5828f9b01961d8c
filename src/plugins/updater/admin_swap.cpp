#include "plugins/updater/admin_swap.hpp"

namespace velto {

// The copy lands beside the install tree, so both renames stay on its file system; it takes
// the old tree's owner. If the new tree cannot be moved in, the old one goes back; if even that
// fails it stays beside the install path, never removed.
const std::string_view kAdminSwapScript = R"sh(staged=$1 bundle=$2
work=$(mktemp -d -- "${bundle%/*}/.velto_admin_swap.XXXXXX") || exit 1
if ! cp -R -P --preserve=mode,timestamps -- "$staged" "$work/new" ||
   ! chown -R -h --reference="$bundle" -- "$work/new" ||
   ! mv -T -- "$bundle" "$work/old"; then
    rm -rf -- "$work"
    exit 1
fi
if mv -T -- "$work/new" "$bundle"; then
    rm -rf -- "$work"
    exit 0
fi
mv -T -- "$work/old" "$bundle" && rm -rf -- "$work"
exit 1
)sh";

std::vector<std::string> admin_swap_command(const std::filesystem::path& authorization_program,
                                            const std::filesystem::path& staged,
                                            const std::filesystem::path& bundle) {
    return {authorization_program.string(),
            "/bin/sh",
            "-c",
            std::string(kAdminSwapScript),
            "velto-admin-swap",
            staged.string(),
            bundle.string()};
}

}  // namespace velto
