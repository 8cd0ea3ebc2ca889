// fetch_url against a loopback server this test starts: bodies whatever the status, their
// decoding, the headers sent, the redirect and time limits, and the URLs refused.
#include "fetch_url.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "loopback_server.h"

namespace tallywise {
namespace {

using testing::LoopbackServer;

std::string fetched(const std::string& url) {
  Result<std::string> result = fetchUrl(url);
  EXPECT_TRUE(result.ok()) << result.error();
  return result.ok() ? std::move(result).value() : std::string();
}

TEST(FetchUrl, ReturnsTheBodyWhateverTheStatusDecodedByTheEncodingStandard) {
  LoopbackServer server;
  const struct {
    const char* path;
    LoopbackServer::Answer answer;
    std::string text;
  } cases[] = {
      {"/missing", {.status = 404, .body = "<html>gone</html>", .contentType = "text/html"}, "<html>gone</html>"},
      {"/bom", {.status = 200, .body = "\xEF\xBB\xBF{\"models\":[]}", .contentType = "application/json"}, "{\"models\":[]}"},
      {"/latin", {.status = 200, .body = "\x80", .contentType = "text/plain; charset=iso-8859-1"}, "\xE2\x82\xAC"},
      {"/chunked", {.status = 500, .body = "x\xFFy", .statesLength = false}, "x\xEF\xBF\xBDy"},
  };
  for (const auto& c : cases) server.serve(c.path, c.answer);
  for (const auto& c : cases) EXPECT_EQ(fetched(server.url(c.path)), c.text) << c.path;
}

TEST(FetchUrl, SendsOnlyTheClientsDefaultHeaders) {
  LoopbackServer server;
  server.serve("/models.json", {.status = 200, .body = "{}"});
  fetched(server.url("/models.json"));
  EXPECT_EQ(server.lastHeader("/models.json", "Accept"), "*/*");
  for (const char* absent : {"User-Agent", "Accept-Encoding", "Cookie"}) {
    EXPECT_EQ(server.lastHeader("/models.json", absent), std::nullopt) << absent;
  }
}

TEST(FetchUrl, FollowsTenRedirectsInARowButNotEleven) {
  LoopbackServer server;
  server.serve("/hop0", {.status = 200, .body = "arrived"});
  for (int hop = 1; hop <= 11; ++hop) {
    server.serve("/hop" + std::to_string(hop), {.status = 302, .location = "/hop" + std::to_string(hop - 1)});
  }
  EXPECT_EQ(fetched(server.url("/hop10")), "arrived");
  const std::string tooFar = server.url("/hop11");
  const Result<std::string> result = fetchUrl(tooFar);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Maximum (10) redirects followed (" + tooFar + ")");
}

TEST(FetchUrl, RefusesAnythingButAbsoluteHttpAndHttpsUrlsBeforeReading) {
  for (const std::string url : {"file:///etc/hostname", "models.json", "/models.json", "ftp://127.0.0.1/models.json",
                                "http://:80/models.json", ""}) {
    const Result<std::string> result = fetchUrl(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_TRUE(result.error().ends_with(" (" + url + ")")) << result.error();
    EXPECT_EQ(result.error().find('\n'), std::string::npos) << result.error();
  }
}

// A server that takes the connection (the kernel accepts it into the backlog) and never answers.
class SilentServer {
 public:
  SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 4) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback socket";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(socket_); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/models.json"; }

 private:
  int socket_;
  int port_ = 0;
};

TEST(FetchUrl, GivesUpOnAServerThatNeverAnswersAtTheTimeLimit) {
  SilentServer server;
  const auto start = std::chrono::steady_clock::now();
  const Result<std::string> result = fetchUrl(server.url());
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().ends_with(" (" + server.url() + ")")) << result.error();
  EXPECT_GE(waited, kFetchTimeLimit - std::chrono::milliseconds(100));
  EXPECT_LT(waited, kFetchTimeLimit * 3) << "the limit covers the whole exchange";
}

}  // namespace
}  // namespace tallywise
