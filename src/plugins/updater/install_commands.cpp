/*
 * Holds the download, install and download-and-install commands, which act on an update that
 * "check" stored under a `rid`. `fetch_verified` reads the arguments and looks the stored update
 * up in the calling webview's table. It applies the page's header and time-out overrides to a
 * copy, binds the page's progress channel and downloads the archive. Download stores the bytes as
 * a `DownloadedArchive` under a new `rid`, which install later takes along with the update's
 * `rid`. Download-and-install goes straight from fetched bytes to install. Each install runs under
 * the updater's install lock.
 */
#include "plugins/updater/install_commands.hpp"

#include "plugins/updater/request_headers.hpp"
#include "plugins/updater/update_download.hpp"
#include "plugins/updater/update_install.hpp"
#include "plugins/updater/updater_arguments.hpp"
#include "shell/bridge/progress_channel.hpp"
#include "shell/commands/command_arguments.hpp"
#include "shell/shell_handle.hpp"
#include "shell/state/handle_table.hpp"
#include "shell/state/parked_channel_data.hpp"
#include "shell/state/state_store.hpp"

namespace velto {
namespace {

template <class T>
using Result = std::expected<T, std::string>;

std::string invalid_id(ResourceId id) {
    return "The resource id " + std::to_string(id) + " is invalid.";
}

// Fails with the same text the check command uses when the calling webview has no handle table.
Result<std::shared_ptr<HandleTable>> calling_table(const Invocation& invocation) {
    auto table = invocation.shell.webview_handles(invocation.webview.label);
    if (!table) {
        return std::unexpected("webview `" + invocation.webview.label + "` not found");
    }
    return table;
}

// An empty result from the table becomes the invalid-id text, e.g. id 7 gives "The resource id 7
// is invalid.".
template <class T>
Result<std::shared_ptr<T>> look_up(const HandleTable& table, ResourceId id) {
    auto object = table.get<T>(id);
    if (!object) {
        return std::unexpected(invalid_id(id));
    }
    return object;
}

// The table is kept so the download command can store the bytes in the same table the update came
// from.
struct Fetched {
    std::shared_ptr<HandleTable> table;
    std::shared_ptr<const PendingUpdate> update;  // as stored; the download used a copy
    std::vector<std::uint8_t> bytes;
};

// Installs are serialised: two at once would work on the same directory.
std::expected<void, std::string> install_one_at_a_time(const UpdaterState& state,
                                                       std::span<const std::uint8_t> archive,
                                                       const PendingUpdate& update) {
    // The lock is held for the whole of `install_update`, so a second install waits for the first
    // to finish.
    std::lock_guard lock(*state.install_lock);
    return install_update(archive, update.bundle_path,
                          process_install_environment(state.authorization_program));
}

// Steps 1 to 3 of a download: the arguments, the working copy of the update, and the
// verified archive with its events sent to the page's channel.
Result<Fetched> fetch_verified(const Invocation& invocation, const UpdaterState& state) {
    // All arguments are read and checked before the table is touched. A bad argument therefore
    // fails before any lookup.
    const auto rid = required_argument(invocation, "rid", json_to_u32);
    if (!rid) {
        return std::unexpected(rid.error());
    }
    const auto channel_id = required_argument(invocation, "onEvent", parse_channel_id);
    if (!channel_id) {
        return std::unexpected(channel_id.error());
    }
    const auto pairs = optional_argument(invocation, "headers", json_to_header_pairs);
    if (!pairs) {
        return std::unexpected(pairs.error());
    }
    const auto timeout = optional_argument(invocation, "timeout", json_to_timeout);
    if (!timeout) {
        return std::unexpected(timeout.error());
    }
    auto table = calling_table(invocation);
    if (!table) {
        return std::unexpected(table.error());
    }
    auto stored = look_up<PendingUpdate>(**table, *rid);
    if (!stored) {
        return std::unexpected(stored.error());
    }
    // The overrides apply to this download only. The stored update keeps the headers and time-out
    // it had after the check, so a later download starts from those again.
    PendingUpdate copy = **stored;
    if (*pairs) {
        // Here repeated header names are added, whereas the check replaces them.
        auto headers = build_headers(**pairs, RepeatedHeader::adds);
        if (!headers) {
            return std::unexpected(headers.error());
        }
        copy.headers = std::move(*headers);
    }
    if (*timeout) {
        copy.timeout = **timeout;
    }
    // The parked channel store must already be registered in the shell's state; without it no
    // progress can reach the page.
    const auto parked = invocation.shell.state().get<ParkedChannelData>();
    if (!parked) {
        return std::unexpected("the progress channel store is missing");
    }
    // The channel's script runs in the calling webview. The lambda captures the shell and the
    // label by value.
    const ProgressChannel channel = bind_page_channel(
        *channel_id, invocation.webview.label,
        [shell = invocation.shell, label = invocation.webview.label](std::string script) {
            shell.evaluate_script(label, std::move(script));
        },
        *parked);
    // Each progress event goes to the page's channel as JSON while the download blocks.
    auto bytes = download_update(
        copy, [&](const nlohmann::json& event) { channel.send_progress_json(event); },
        {state.trusted_roots, process_environment(), state.stall});
    if (!bytes) {
        return std::unexpected(bytes.error());
    }
    // The stored update is returned rather than the copy, since only its headers and time-out
    // differ.
    return Fetched{std::move(*table), std::move(*stored), std::move(*bytes)};
}

}  // namespace

std::expected<nlohmann::json, std::string> updater_download_command(const Invocation& invocation,
                                                                    const UpdaterState& state) {
    auto fetched = fetch_verified(invocation, state);
    if (!fetched) {
        return std::unexpected(fetched.error());
    }
    // The new `rid` is the answer. The bytes stay in the table until a successful install closes
    // that handle.
    return fetched->table->add(
        std::make_shared<DownloadedArchive>(DownloadedArchive{std::move(fetched->bytes)}));
}

std::expected<nlohmann::json, std::string> updater_install_command(const Invocation& invocation,
                                                                   const UpdaterState& state) {
    const auto update_rid = required_argument(invocation, "updateRid", json_to_u32);
    if (!update_rid) {
        return std::unexpected(update_rid.error());
    }
    const auto bytes_rid = required_argument(invocation, "bytesRid", json_to_u32);
    if (!bytes_rid) {
        return std::unexpected(bytes_rid.error());
    }
    auto table = calling_table(invocation);
    if (!table) {
        return std::unexpected(table.error());
    }
    auto update = look_up<PendingUpdate>(**table, *update_rid);
    if (!update) {
        return std::unexpected(update.error());
    }
    auto archive = look_up<DownloadedArchive>(**table, *bytes_rid);
    if (!archive) {
        return std::unexpected(archive.error());
    }
    // On success the bytes handle is closed, and on failure it stays open so the install can be
    // tried again. The update's handle stays open in both cases.
    auto installed = install_one_at_a_time(state, (*archive)->bytes, **update);
    if (!installed) {
        return std::unexpected(installed.error());
    }
    (*table)->close(*bytes_rid);
    return nullptr;
}

std::expected<nlohmann::json, std::string> updater_download_and_install_command(
    const Invocation& invocation, const UpdaterState& state) {
    auto fetched = fetch_verified(invocation, state);
    if (!fetched) {
        return std::unexpected(fetched.error());
    }
    // Installs from the fetched bytes directly, so no `DownloadedArchive` is stored and no bytes
    // handle is left behind.
    auto installed = install_one_at_a_time(state, fetched->bytes, *fetched->update);
    if (!installed) {
        return std::unexpected(installed.error());
    }
    return nullptr;
}

}  // namespace velto
