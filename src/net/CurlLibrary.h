#pragma once

#include <curl/curl.h>

namespace zelvane {

// libcurl and the twenty-odd libraries it pulls in are opened on the first
// request rather than at exec: nothing at start-up talks HTTP, and loading
// them delays the launcher's first frame. These are the calls the client
// makes, resolved once.
struct CurlLibrary {
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*free)(void*);
};

// The library, opened and initialised on the first call from any thread;
// null when it cannot be opened or lacks a call (then no request is made).
const CurlLibrary* Curl();

}  // namespace zelvane
