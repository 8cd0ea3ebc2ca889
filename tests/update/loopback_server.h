// An HTTP server on 127.0.0.1 for the updater's tests, on a thread of its own (its own GLib
// main context), so a test may block on a request while the server answers.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace tallywise::testing {

class LoopbackServer {
 public:
  struct Answer {
    unsigned status = 200;
    std::string body;
    // Off: the body goes out chunked, without a Content-Length header.
    bool statesLength = true;
  };

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Answers GET `path` with `answer` from now on; other paths get 404. Any thread.
  void serve(const std::string& path, Answer answer);
  // "http://127.0.0.1:<port><path>".
  std::string url(std::string_view path) const;
  // How often `path` was requested, and the Accept header of its latest request. Any thread.
  int requests(const std::string& path) const;
  std::string lastAccept(const std::string& path) const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

inline LoopbackServer::Answer answer(unsigned status, std::string body = "", bool statesLength = true) {
  return {status, std::move(body), statesLength};
}

}  // namespace tallywise::testing
