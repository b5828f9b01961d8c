#include "plugins/updater/curl_library.hpp"

#include <optional>

#include "support/loaded_library.hpp"

namespace velto {
namespace {

// The library's name for its ABI, which libcurl has kept since version 7.16.
constexpr const char* kCurlSoname = "libcurl.so.4";

std::optional<CurlLibrary> load_curl() {
    // Kept for the life of the process: curl's global state is never cleaned up.
    void* library = open_library(kCurlSoname);
    CurlLibrary curl{};
    decltype(&curl_global_init) global_init = nullptr;
    const bool resolved =
        resolve_symbols(library, LibrarySymbol{"curl_global_init", global_init},
                        LibrarySymbol{"curl_easy_init", curl.easy_init},
                        LibrarySymbol{"curl_easy_cleanup", curl.easy_cleanup},
                        LibrarySymbol{"curl_easy_setopt", curl.easy_setopt},
                        LibrarySymbol{"curl_easy_perform", curl.easy_perform},
                        LibrarySymbol{"curl_easy_getinfo", curl.easy_getinfo},
                        LibrarySymbol{"curl_slist_append", curl.slist_append},
                        LibrarySymbol{"curl_slist_free_all", curl.slist_free_all});
    if (!resolved || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return std::nullopt;
    }
    return curl;
}

}  // namespace

const CurlLibrary* curl_library() {
    return loaded_once<load_curl>();
}

}  // namespace velto
