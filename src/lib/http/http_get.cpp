#include "http_get.h"

#include <memory>

#include "curl_library.h"
#include "identity.h"

namespace tallywise {
namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr double kClockSlackMs = 100;

struct Transfer {
  const CurlLibrary* lib = nullptr;
  const HttpRequest* request = nullptr;
  CURL* curl = nullptr;
  HttpResponse response;
  std::uint64_t received = 0;
  bool bodyStarted = false;
  bool tooLarge = false;
  std::optional<std::string> sinkFailure;  // what onBody refused the body with
};

bool successful(long status) { return status >= 200 && status < 300; }

void startBody(Transfer& transfer) {
  transfer.bodyStarted = true;
  long status = 0;
  transfer.lib->easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (!successful(status) || !transfer.request->onBodyStart) return;
  curl_off_t length = -1;
  transfer.lib->easyGetinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  transfer.request->onBodyStart(length < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)));
}

std::size_t receive(char* data, std::size_t one, std::size_t count, void* user) {
  const std::size_t size = one * count;  // libcurl passes 1 for `one`
  auto& transfer = *static_cast<Transfer*>(user);
  const HttpRequest& request = *transfer.request;
  if (!transfer.bodyStarted) startBody(transfer);
  if (transfer.received + size > request.maxBodyBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer.received += size;
  long status = 0;
  transfer.lib->easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (successful(status) && request.onBody) {
    if (Result<std::monostate> kept = request.onBody({data, size}); !kept.ok()) {
      transfer.sinkFailure = kept.error();
      return 0;
    }
  } else {
    transfer.response.body.append(data, size);
  }
  if (successful(status) && request.onChunk) request.onChunk(size);
  return size;
}

// The failure text of a transfer that ended with `code`.
std::string failureText(const Transfer& transfer, CURLcode code, const char* errorText) {
  const HttpRequest& request = *transfer.request;
  if (transfer.sinkFailure) return *transfer.sinkFailure;
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return "the answer is larger than " + std::to_string(request.maxBodyBytes) + " bytes";
  }
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // Both limits end the transfer with this code. A stall takes stallSeconds to tell; the time
    // limit ends it at timeLimit (libcurl's clock may read it a hair short).
    double seconds = 0;
    transfer.lib->easyGetinfo(transfer.curl, CURLINFO_TOTAL_TIME, &seconds);
    const double ms = seconds * 1000;
    const auto limit = static_cast<double>(request.timeLimit.count());
    const bool stalled = seconds >= static_cast<double>(request.stallSeconds);
    if (limit > 0 && (!stalled || ms >= limit - kClockSlackMs)) {
      return "no complete answer within " + std::to_string(request.timeLimit.count() / 1000) + " s";
    }
    if (stalled) {
      return "the transfer stalled: less than " + std::to_string(request.stallBytesPerSecond) +
             " bytes a second for " + std::to_string(request.stallSeconds) + " s";
    }
  }
  return errorText[0] != '\0' ? std::string(errorText) : std::string(transfer.lib->easyStrerror(code));
}

}  // namespace

Result<HttpResponse> httpGet(const HttpRequest& request) {
  const Result<CurlLibrary>& loaded = curlLibrary();
  if (!loaded.ok()) return Failure{loaded.error() + " (" + request.url + ")"};
  const CurlLibrary& lib = loaded.value();

  // Parsed without guessing a scheme, so a relative URL fails instead of becoming http://.
  const std::unique_ptr<CURLU, decltype(lib.urlCleanup)> url(lib.url(), lib.urlCleanup);
  if (url == nullptr) return Failure{"the HTTP client cannot start (" + request.url + ")"};
  if (const CURLUcode code = lib.urlSet(url.get(), CURLUPART_URL, request.url.c_str(), 0); code != CURLUE_OK) {
    return Failure{std::string(lib.urlStrerror(code)) + " (" + request.url + ")"};
  }

  Transfer transfer;
  transfer.lib = &lib;
  transfer.request = &request;
  transfer.curl = lib.easyInit();
  if (transfer.curl == nullptr) return Failure{"the HTTP client cannot start (" + request.url + ")"};
  CURL* curl = transfer.curl;

  const char* protocols = request.plainHttpAllowed ? "http,https" : "https";
  const std::string userAgent = std::string(kProductName) + "/" + std::string(kVersion);
  char errorText[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  for (const std::string& header : request.headers) headers = lib.slistAppend(headers, header.c_str());

  lib.easySetopt(curl, CURLOPT_CURLU, url.get());
  lib.easySetopt(curl, CURLOPT_PROTOCOLS_STR, protocols);
  lib.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  // One request per connection: HTTP/2's multiplexing has nothing to share.
  lib.easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  lib.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easySetopt(curl, CURLOPT_MAXREDIRS, request.maxRedirects);
  if (request.timeLimit.count() > 0) lib.easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeLimit.count()));
  lib.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS timeouts
  lib.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  lib.easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.stallBytesPerSecond);
  lib.easySetopt(curl, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
  // A stated length past the limit is refused before any of the body is read.
  lib.easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  if (request.sendsUserAgent) lib.easySetopt(curl, CURLOPT_USERAGENT, userAgent.c_str());
  lib.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
  lib.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
  lib.easySetopt(curl, CURLOPT_WRITEFUNCTION, receive);
  lib.easySetopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = lib.easyPerform(curl);
  std::string reason;
  if (code == CURLE_OK) {
    if (!transfer.bodyStarted) startBody(transfer);  // an empty body still starts and ends
    lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    const char* type = nullptr;
    lib.easyGetinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    if (type != nullptr) transfer.response.contentType = type;
  } else {
    reason = failureText(transfer, code, errorText);
  }
  lib.slistFreeAll(headers);
  lib.easyCleanup(curl);

  if (code == CURLE_OK) return std::move(transfer.response);
  return Failure{reason + " (" + request.url + ")"};
}

}  // namespace tallywise
