/*
 * Downloads an offered update's archive into memory and returns it only once its signature
 * verifies. download_update copies the update's headers, picks a proxy, then hands http_get a
 * sink: its head callback reads Content-Length and decides from the status whether the body is
 * wanted, and its chunk callback sends Started once, then Progress for each chunk, and appends the
 * bytes. After the transfer, a status outside 2xx becomes text through status_text; otherwise
 * Finished is sent and the signature is checked.
 */
#include "plugins/updater/update_download.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "plugins/updater/http_client.hpp"
#include "plugins/updater/update_signature.hpp"

namespace velto {

// Any byte outside visible ASCII fails the whole value instead of being trimmed, so " 42" or "4 2"
// give none.
std::optional<std::uint64_t> read_content_length(std::string_view value) {
    for (const char c : value) {
        if (c < 0x21 || c > 0x7E) {
            return std::nullopt;
        }
    }
    // Only one plus is dropped because from_chars takes no sign for unsigned values; "+42" reads
    // 42, while "++42" and "-5" fail below.
    if (value.starts_with('+')) {
        value.remove_prefix(1);
    }
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    // Empty text (including a lone "+"), a value above 2^64-1 (out of range), or trailing
    // characters as in "12a" all give none.
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return length;
}

std::string status_text(long status) {
    static constexpr std::array<std::pair<long, std::string_view>, 29> kPhrases{{
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {413, "Payload Too Large"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
    }};
    // Linear search over the fixed table: 404 gives "404 Not Found", while 418, which is not in
    // the table, gives just "418".
    for (const auto& [code, phrase] : kPhrases) {
        if (code == status) {
            return std::to_string(status) + " " + std::string(phrase);
        }
    }
    return std::to_string(status);
}

std::expected<std::vector<std::uint8_t>, std::string> download_update(
    const PendingUpdate& update, const DownloadEvents& events, const UpdaterTransport& transport) {
    // A copy, so the update's own headers stay unchanged; an Accept header set by the update is
    // kept, otherwise binary content is asked for.
    platform::HeaderList headers = update.headers;
    if (!headers.contains("Accept")) {
        headers.append("Accept", "application/octet-stream");
    }
    // A proxy that cannot be chosen ends the download before any request is made.
    auto proxy = choose_proxy(update.proxy, update.download_url, transport.environment);
    if (!proxy) {
        return std::unexpected(proxy.error());
    }
    std::vector<std::uint8_t> archive;
    std::optional<std::uint64_t> content_length;
    // Set by the first chunk so that Started goes out once, and only if the body has at least one
    // chunk.
    bool started = false;
    const HttpBodySink sink{
        .head =
            [&](const HttpHead& head) {
                if (const auto length = head.headers.find("Content-Length")) {
                    // An unreadable length leaves content_length empty, so Started then reports a
                    // null contentLength.
                    content_length = read_content_length(*length);
                }
                // The result goes back to http_get as whether the body is wanted; a non-2xx answer
                // reserves no memory.
                const bool wanted = head.status >= 200 && head.status <= 299;
                // Taken at once, not doubled into: the client has refused a longer length, and
                // what a shorter body leaves is never touched.
                if (wanted && content_length && *content_length <= kArchiveMaxBytes) {
                    archive.reserve(*content_length);
                }
                return wanted;
            },
        .chunk =
            [&](std::span<const std::uint8_t> chunk) {
                if (!started) {
                    started = true;
                    events({{"event", "Started"},
                            {"data",
                             {{"contentLength", content_length ? nlohmann::json(*content_length)
                                                               : nlohmann::json()}}}});
                }
                events({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
                archive.insert(archive.end(), chunk.begin(), chunk.end());
            },
    };
    // max_body uses the same bound as the reservation check in head, so a declared length that
    // passes one also passes the other.
    auto head = http_get({.address = update.download_url,
                          .headers = std::move(headers),
                          .timeout = update.timeout,
                          .proxy = std::move(*proxy),
                          .trusted_roots = transport.trusted_roots,
                          .max_body = kArchiveMaxBytes,
                          .stall = transport.stall},
                         sink);
    if (!head) {
        return std::unexpected(head.error());
    }
    // The returned head decides failure. For example, 503 gives "Download request failed with
    // status: 503 Service Unavailable".
    if (head->status < 200 || head->status > 299) {
        return std::unexpected(
            "`Download request failed with status: " + status_text(head->status) + "`");
    }
    // Finished comes before verification, so a receiver can see Finished followed by a signature
    // error.
    events({{"event", "Finished"}});
    if (auto verified = verify_update_signature(archive, update.signature, update.public_key);
        !verified) {
        return std::unexpected(verified.error());
    }
    return archive;
}

}  // namespace velto
