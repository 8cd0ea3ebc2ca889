// How commands travel over HTTP-shaped requests, the same in the app's URI scheme and in the
// dev server: POST /ipc/<command> with the JSON object of arguments as body.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_table.h"

namespace tallywise {

// The command named by a request path "/ipc/<command>", or nothing for any other path.
std::optional<std::string_view> ipcCommandName(std::string_view path);

struct IpcReply {
  int status = 200;  // 200 with the JSON result, or 400 with the error as a JSON string
  std::string json;
};

IpcReply toIpcReply(const CommandResult& result);

}  // namespace tallywise
