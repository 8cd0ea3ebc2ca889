// One HTTP GET with libcurl, run to completion on the calling thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.h"

namespace tallywise {

struct HttpRequest {
  std::string url;
  std::vector<std::string> headers;  // "Name: value" lines beyond the user agent
  // Off: https only, redirects included. Developer tools turn it on for loopback servers.
  bool plainHttpAllowed = false;
  // A body longer than this ends the transfer with a failure.
  std::uint64_t maxBodyBytes = 0;
  // Redirects followed in a row before the transfer fails.
  long maxRedirects = 5;
  // The whole exchange, connecting to the last body byte, or zero for no limit beyond the
  // connection and stall limits.
  std::chrono::milliseconds timeLimit{0};
  // The transfer has stalled, and fails, once it has moved fewer than stallBytesPerSecond a
  // second over stallSeconds.
  long stallBytesPerSecond = 1;
  long stallSeconds = 60;
  // Off: no User-Agent header (the page's URL fetches send only the client's defaults).
  bool sendsUserAgent = true;
  // For a 2xx answer only: `onBodyStart` once, before any chunk (content length when the
  // server states it), then `onChunk` with the length of each received chunk. Both optional.
  std::function<void(std::optional<std::uint64_t> contentLength)> onBodyStart;
  std::function<void(std::size_t chunkLength)> onChunk;
  // For a 2xx answer: each piece of the body goes here instead of into the response's `body`;
  // a failure ends the transfer with its text. Optional.
  std::function<Result<std::monostate>(std::string_view piece)> onBody;
};

struct HttpResponse {
  long status = 0;
  std::string contentType;  // the Content-Type header's value, or empty
  std::string body;
};

// Any answer from the server is a response, whatever its status; a failure is a transfer that
// did not complete (a URL that does not parse as an absolute one, no connection, TLS, the time
// limit, a stall, too many redirects, the body limit, whether stated up front or reached),
// worded by libcurl or, for the limits, by the request's figures, and ended by " (<url>)".
// HTTP/1.1, no cookies, no compression, certificates checked against the system's trust
// store. Any thread; blocks until the transfer ends.
Result<HttpResponse> httpGet(const HttpRequest& request);

}  // namespace tallywise
