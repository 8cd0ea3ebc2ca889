#include "fetch_url.h"

#include "http_get.h"
#include "response_text.h"

namespace tallywise {

Result<std::string> fetchUrl(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.plainHttpAllowed = true;
  request.maxBodyBytes = kFetchMaxBodyBytes;
  request.maxRedirects = kFetchMaxRedirects;
  request.timeLimit = kFetchTimeLimit;
  request.sendsUserAgent = false;
  Result<HttpResponse> answer = httpGet(request);
  if (!answer.ok()) return Failure{answer.error()};
  HttpResponse response = std::move(answer).value();
  return decodeResponseText(std::move(response.body), response.contentType);
}

}  // namespace tallywise
