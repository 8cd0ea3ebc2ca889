#include "ipc.h"

#include <new>

#include "out_of_memory.h"

namespace tallywise {
namespace {

IpcReply toIpcReply(CommandResult result, bool writesJson) {
  if (!result.ok()) return {400, "application/json", toJsonText(Json(result.error()))};
  Json value = std::move(result).value();
  if (writesJson && value.is_string()) return {200, "application/json", std::move(value.get_ref<std::string&>())};
  return {200, "application/json", toJsonText(value)};
}

}  // namespace

std::optional<std::string_view> ipcCommandName(std::string_view path) {
  constexpr std::string_view prefix = "/ipc/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

IpcReply ipcBodyTooLarge(std::size_t limit) {
  return {413, "application/json", toJsonText(Json("the request body is larger than " + std::to_string(limit) + " bytes"))};
}

void invokeIpc(const CommandTable& commands, std::string_view name, std::string_view body,
               std::function<void(IpcReply)> done) {
  commands.invoke(name, body, [writesJson = commands.writesJson(name), done = std::move(done)](CommandResult result) {
    IpcReply reply;
    try {
      reply = toIpcReply(std::move(result), writesJson);
    } catch (const std::bad_alloc&) {
      // Escaping a large result (read_from's text of a long transcript) into JSON may not fit.
      reply = {500, "application/json", toJsonText(Json(kOutOfMemory))};
    }
    done(std::move(reply));
  });
}

}  // namespace tallywise
