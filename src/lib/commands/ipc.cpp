#include "ipc.h"

namespace tallywise {

std::optional<std::string_view> ipcCommandName(std::string_view path) {
  constexpr std::string_view prefix = "/ipc/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

IpcReply toIpcReply(const CommandResult& result) {
  if (result.ok()) return {200, toJsonText(result.value())};
  return {400, toJsonText(Json(result.error()))};
}

}  // namespace tallywise
