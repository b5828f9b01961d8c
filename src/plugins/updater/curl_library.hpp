// libcurl, loaded when the first update request is made: the program does not link it, so
// neither it nor the TLS and network libraries it brings are mapped while no page asks for an
// update.
#pragma once

#include <curl/curl.h>

namespace velto {

// The few entry points the updater's HTTP client calls.
struct CurlLibrary {
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Loaded and initialised once, on the first call; later calls return the same. Null when the
// library cannot be loaded or initialised, then and on every later call.
const CurlLibrary* curl_library();

}  // namespace velto
