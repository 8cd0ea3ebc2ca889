// An HTTP server on 127.0.0.1 for the host's network tests (updates, URL fetches), on a thread
// of its own (its own GLib main context), so a test may block on a request while the server
// answers.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tallywise::testing {

class LoopbackServer {
 public:
  struct Answer {
    unsigned status = 200;
    std::string body = {};
    // Off: the body goes out chunked, without a Content-Length header.
    bool statesLength = true;
    std::string contentType = "application/octet-stream";
    // Not empty: the Location header, as a redirect status (3xx) needs.
    std::string location = {};
    // Not zero: the body goes out chunked, one byte each this often, as a server that stalls
    // a client does.
    std::chrono::microseconds tricklePerByte{0};
    // Set: the Content-Length header states this, whatever the body holds, and the answer is
    // left open as if the rest were coming.
    std::optional<std::uint64_t> statedLength = std::nullopt;
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers GET `path` with `answer` from now on; other paths get 404. Any thread.
  void serve(const std::string& path, Answer answer);
  // "http://127.0.0.1:<port><path>".
  std::string url(std::string_view path) const;
  // How often `path` was requested, and the header `name` of its latest request (nothing when
  // it had none or `path` was never requested). Any thread.
  int requests(const std::string& path) const;
  std::optional<std::string> lastHeader(const std::string& path, const std::string& name) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

inline LoopbackServer::Answer answer(unsigned status, std::string body = "", bool statesLength = true) {
  return {status, std::move(body), statesLength};
}

}  // namespace tallywise::testing
