// The GET behind `fetch_url`: the page's one way to the network.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "result.h"

namespace tallywise {

// The whole exchange, connecting to the last body byte, ends after this long: the page's
// start-up never waits longer on the network.
inline constexpr std::chrono::seconds kFetchTimeLimit{10};
// Redirects followed in a row before the fetch fails.
inline constexpr long kFetchMaxRedirects = 10;
// The one caller fetches a model list of a few kilobytes. A body beyond this is no model list,
// and holding it, and its copy as text for the page, could exhaust the host's memory.
inline constexpr std::uint64_t kFetchMaxBodyBytes = 32 * 1024 * 1024;

// One GET of `url` (httpGet): http or https only, so a file: URL fails before anything is read
// and a relative one fails to parse; the client's default headers only (Accept: */*, no
// User-Agent, no Accept-Encoding); the limits above. The status is not looked at: a 404 page is
// a body like any other. The body comes back decoded by decodeResponseText. Fails with
// libcurl's one-line description followed by " (<url>)". Blocks for up to kFetchTimeLimit:
// any thread, not the main one.
Result<std::string> fetchUrl(const std::string& url);

}  // namespace tallywise
