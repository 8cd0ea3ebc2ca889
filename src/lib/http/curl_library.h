// libcurl, loaded the first time the host makes a request instead of at every launch: it brings
// a dozen libraries of its own (TLS, LDAP, SSH, RTMP...) that the loader would otherwise map
// and relocate before the window can open. The page's first requests come after its history is
// on screen.
#pragma once

#include <curl/curl.h>

#include "result.h"

namespace tallywise {

// The entry points the host calls, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&curl_url) url;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_url_strerror) urlStrerror;
  decltype(&curl_easy_init) easyInit;
  decltype(&curl_easy_setopt) easySetopt;
  decltype(&curl_easy_getinfo) easyGetinfo;
  decltype(&curl_easy_perform) easyPerform;
  decltype(&curl_easy_cleanup) easyCleanup;
  decltype(&curl_easy_strerror) easyStrerror;
  decltype(&curl_slist_append) slistAppend;
  decltype(&curl_slist_free_all) slistFreeAll;
};

// The library named `soname` loaded and initialised as libcurl, never to be unloaded, or why it
// cannot be: not found, or lacking an entry point (older than the headers' 7.85).
Result<CurlLibrary> loadCurlLibrary(const char* soname);

// libcurl, loaded once for the process: the same answer to every call. Any thread.
const Result<CurlLibrary>& curlLibrary();

}  // namespace tallywise
