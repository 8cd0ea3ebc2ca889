// tallywise-devserver's HTTP side: the built page, the commands and the events on 127.0.0.1.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "command_table.h"
#include "result.h"

namespace tallywise {

class DevServer {
 public:
  // Listens on 127.0.0.1 at a port the system picks, with a fresh token, on the main
  // thread's GLib main loop. Serves
  //   GET  /, /<asset>               the embedded page (no token needed)
  //   POST /ipc/<command>            header X-Tallywise-Token; 200 JSON result, 400 JSON error text;
  //                                  a body over its command's limit 413 and one of unstated length
  //                                  411, both before it is read
  //   GET  /events?token=<token>     server-sent events: "event: <name>" and "data: <JSON>"
  // A command or event request without the right token answers 403 and does nothing. A client
  // silent for kIdleTimeoutSeconds while the server waits on it loses its connection.
  // A non-empty `modelsUrl` goes into the page address, where the page takes it for the
  // model-list address it was built with.
  // Main thread only; `commands` must outlive the server.
  static Result<std::unique_ptr<DevServer>> start(const CommandTable& commands,
                                                  std::string_view modelsUrl);
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // "http://127.0.0.1:<port>/?token=<token>[&models-url=<escaped URL>]": the page's address
  // for this run.
  const std::string& pageUrl() const;

  // Sends `event` with `payload` to every connected event stream. Main thread only.
  void broadcast(std::string_view event, std::string_view payloadJson);

 private:
  struct Impl;
  explicit DevServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tallywise
