// How commands travel over HTTP-shaped requests, the same in the app's URI scheme and in the
// dev server: POST /ipc/<command> with the JSON object of arguments as body.
//
// A reply is 200 with the JSON result (a command that writes its own JSON text, the engine's
// records, has that text sent as it stands), or 400 with the error as a JSON string.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_table.h"

namespace tallywise {

// The command named by a request path "/ipc/<command>", or nothing for any other path.
std::optional<std::string_view> ipcCommandName(std::string_view path);

struct IpcReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

// 413, with the JSON error text, for a body over `limit` bytes.
IpcReply ipcBodyTooLarge(std::size_t limit);

// Runs the command `name` with the JSON arguments `body` and hands its reply, shaped as above,
// to `done` exactly once. Main thread only; `done` is called on the main thread.
void invokeIpc(const CommandTable& commands, std::string_view name, std::string_view body,
               std::function<void(IpcReply)> done);

}  // namespace tallywise
