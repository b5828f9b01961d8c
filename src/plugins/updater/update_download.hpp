// Fetching an offered update's archive with progress events, then checking its signature.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plugins/updater/pending_update.hpp"
#include "plugins/updater/update_check.hpp"

namespace velto {

// The archive is held in memory until its signature verifies. A release archive is the program
// and the web client it carries, gzip-compressed: under 1 MiB with the stand-in web client,
// tens of MiB with a large one. The bound leaves room for that to grow several times, while
// one download at the bound, with its buffer's growth (it doubles, or is taken whole when the
// length is declared), keeps the UI process well under 1 GiB.
inline constexpr std::uint64_t kArchiveMaxBytes = 256 * 1024 * 1024;

// The verified archive, held in the web view's handle table until it is installed.
struct DownloadedArchive {
    std::vector<std::uint8_t> bytes;
};

// "Content-Length" as an unsigned 64-bit decimal (visible ASCII, an optional leading "+").
std::optional<std::uint64_t> read_content_length(std::string_view value);

// "404 Not Found"; a code without a standard phrase stands alone.
std::string status_text(long status);

// Receives "Started", "Progress" and "Finished" in order; a failed delivery is the receiver's.
using DownloadEvents = std::function<void(const nlohmann::json& event)>;

// The archive's bytes once its signature verifies with the update's key, else the page's
// text. Finished is sent before the signature is checked.
std::expected<std::vector<std::uint8_t>, std::string> download_update(
    const PendingUpdate& update, const DownloadEvents& events, const UpdaterTransport& transport);

}  // namespace velto
