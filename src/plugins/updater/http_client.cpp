#include "plugins/updater/http_client.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "plugins/updater/curl_library.hpp"
#include "support/error_quote.hpp"

namespace velto {
namespace {

struct EasyFree {
    const CurlLibrary* curl;
    void operator()(CURL* easy) const { curl->easy_cleanup(easy); }
};
struct ListFree {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using HeaderLines = std::unique_ptr<curl_slist, ListFree>;

// What the callbacks share during one transfer. No exception may leave a callback: a throwing
// sink stops the transfer and is reported after curl has returned.
struct Transfer {
    const CurlLibrary* curl = nullptr;
    CURL* easy = nullptr;
    const HttpBodySink* sink = nullptr;
    HttpHead head;
    bool head_delivered = false;
    bool body_refused = false;
    bool body_started = false;
    std::uint64_t body_left = 0;  // bytes the body may still take
    bool body_too_long = false;
    std::exception_ptr failure;

    bool deliver_head() {
        if (head_delivered) {
            return !body_refused;
        }
        head_delivered = true;
        curl->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
        body_refused = !sink->head(head);
        return !body_refused;
    }
};

std::string_view trim_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' ||
                             line.back() == '\t')) {
        line.remove_suffix(1);
    }
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    return line;
}

// Keeps the header fields of the latest answer only: each status line starts a new one.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::string_view line(data, size * count);
    try {
        if (line.starts_with("HTTP/")) {
            transfer.head.headers = {};
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            transfer.head.headers.append(std::string(trim_line(line.substr(0, colon))),
                                         std::string(trim_line(line.substr(colon + 1))));
        }
    } catch (...) {
        transfer.failure = std::current_exception();
        return 0;
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        if (!transfer.deliver_head()) {
            return CURL_WRITEFUNC_ERROR;
        }
        transfer.body_started = true;
        if (size * count > transfer.body_left) {
            transfer.body_too_long = true;
            return CURL_WRITEFUNC_ERROR;
        }
        transfer.body_left -= size * count;
        transfer.sink->chunk({reinterpret_cast<const std::uint8_t*>(data), size * count});
    } catch (...) {
        transfer.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

std::string header_line(const platform::HeaderField& field) {
    // "Name:" alone would remove curl's own header of that name; "Name;" sends it empty.
    return field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
}

// Every option that makes the request; false when curl refuses one.
bool configure(CURL* easy, const HttpGet& request, const std::string& address,
               const std::string& proxy, curl_slist* headers, Transfer& transfer) {
    curl_blob roots{const_cast<char*>(request.trusted_roots.data()), request.trusted_roots.size(),
                    CURL_BLOB_COPY};
    const std::string user_agent(kUpdaterUserAgent);
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && transfer.curl->easy_setopt(easy, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, address.c_str());
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // The feed is not signed: a redirect that left https would let the path hold updates back.
    set(CURLOPT_REDIR_PROTOCOLS_STR, request.address.scheme == "https" ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_USERAGENT, user_agent.c_str());
    set(CURLOPT_HTTPHEADER, headers);
    // Only the given roots: the system's trust store is not consulted.
    set(CURLOPT_CAINFO, static_cast<char*>(nullptr));
    set(CURLOPT_CAPATH, static_cast<char*>(nullptr));
    set(CURLOPT_CAINFO_BLOB, &roots);
    set(CURLOPT_PROXY_CAINFO, static_cast<char*>(nullptr));
    set(CURLOPT_PROXY_CAPATH, static_cast<char*>(nullptr));
    set(CURLOPT_PROXY_CAINFO_BLOB, &roots);
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_PROXY_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Our own proxy choice, set even when empty: curl's environment rules must not apply.
    set(CURLOPT_PROXY, proxy.c_str());
    set(CURLOPT_NOPROXY, "");
    // A declared length over the bound is refused before the body; a body that runs on past
    // it is stopped in on_body, which counts what it gets.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(
                                       request.max_body, std::numeric_limits<curl_off_t>::max())));
    // A server that stops sending, or trickles, would hold the page's promise for ever. The
    // speed check starts once connected; the connect bound covers the handshakes before it.
    set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.stall.connect.count()));
    set(CURLOPT_LOW_SPEED_LIMIT, request.stall.bytes_per_second);
    set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall.period.count()));
    if (request.timeout) {
        const auto limit = std::clamp<std::chrono::milliseconds::rep>(
            request.timeout->count(), 1, std::numeric_limits<long>::max());
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(limit));
    }
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    return ok;
}

// The address the failure met: the last one asked, or the redirect that was not followed.
std::string failed_url(const Transfer& transfer, CURLINFO which, const std::string& requested) {
    char* url = nullptr;
    if (transfer.curl->easy_getinfo(transfer.easy, which, &url) == CURLE_OK && url != nullptr) {
        return url;
    }
    return requested;
}

// "2 MiB", or the bytes when the bound is not a whole number of MiB.
std::string size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    return bytes % kMiB == 0 && bytes > 0 ? std::to_string(bytes / kMiB) + " MiB"
                                          : std::to_string(bytes) + " bytes";
}

}  // namespace

std::string for_url(std::string_view text, std::string_view address) {
    return std::string(text) + " for url (" + error_quote(address) + ")";
}

std::expected<HttpHead, std::string> http_get(const HttpGet& request, const HttpBodySink& sink) {
    const CurlLibrary* curl = curl_library();
    if (curl == nullptr) {
        return std::unexpected("builder error");
    }
    const std::string address = request.address.serialize();
    const std::string proxy = request.proxy ? request.proxy->serialize() : std::string();
    Easy easy(curl->easy_init(), EasyFree{curl});
    if (!easy) {
        return std::unexpected("builder error");
    }
    HeaderLines headers(nullptr, ListFree{curl});
    for (const auto& field : request.headers) {
        curl_slist* longer = curl->slist_append(headers.get(), header_line(field).c_str());
        if (longer == nullptr) {
            return std::unexpected("builder error");
        }
        static_cast<void>(headers.release());
        headers.reset(longer);
    }
    Transfer transfer;
    transfer.curl = curl;
    transfer.easy = easy.get();
    transfer.sink = &sink;
    transfer.body_left = request.max_body;
    if (!configure(easy.get(), request, address, proxy, headers.get(), transfer)) {
        return std::unexpected("builder error");
    }
    const CURLcode result = curl->easy_perform(easy.get());
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    if (result == CURLE_WRITE_ERROR && transfer.body_refused) {
        return std::move(transfer.head);
    }
    if (result == CURLE_FILESIZE_EXCEEDED || transfer.body_too_long) {
        return std::unexpected(for_url("response body larger than " + size_text(request.max_body),
                                       failed_url(transfer, CURLINFO_EFFECTIVE_URL, address)));
    }
    if (result == CURLE_TOO_MANY_REDIRECTS) {
        return std::unexpected(for_url("error following redirect",
                                       failed_url(transfer, CURLINFO_REDIRECT_URL, address)));
    }
    // The first address is always http or https: only a redirect reaches another scheme.
    if (result == CURLE_UNSUPPORTED_PROTOCOL) {
        return std::unexpected(for_url("error following redirect",
                                       failed_url(transfer, CURLINFO_EFFECTIVE_URL, address)));
    }
    if (result != CURLE_OK) {
        const char* kind =
            transfer.body_started ? "request or response body error" : "error sending request";
        return std::unexpected(
            for_url(kind, failed_url(transfer, CURLINFO_EFFECTIVE_URL, address)));
    }
    transfer.deliver_head();
    return std::move(transfer.head);
}

}  // namespace velto
