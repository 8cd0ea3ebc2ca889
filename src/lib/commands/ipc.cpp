#include "ipc.h"

#include <new>

#include "out_of_memory.h"

namespace tallywise {
namespace {

// How the command's result travels (see Command).
struct ReplyForm {
  std::string textMember;
  bool writesJson = false;
};

IpcReply toIpcReply(CommandResult result, const ReplyForm& form) {
  if (!result.ok()) return {400, "application/json", toJsonText(Json(result.error())), {}};
  Json value = std::move(result).value();
  if (form.writesJson && value.is_string()) return {200, "application/json", std::move(value.get_ref<std::string&>()), {}};
  const std::string_view textMember = form.textMember;
  if (!textMember.empty() && value.is_object()) {
    const auto text = value.find(textMember);
    if (text != value.end() && text->is_string()) {
      std::string body = std::move(text->get_ref<std::string&>());
      value.erase(text);
      return {200,
              "text/plain; charset=utf-8",
              std::move(body),
              {{"X-Tallywise-Text-Member", std::string(textMember)},
               {"X-Tallywise-Result", value.dump(-1, ' ', true, Json::error_handler_t::replace)}}};
    }
  }
  return {200, "application/json", toJsonText(value), {}};
}

}  // namespace

std::optional<std::string_view> ipcCommandName(std::string_view path) {
  constexpr std::string_view prefix = "/ipc/";
  if (!path.starts_with(prefix)) return std::nullopt;
  return path.substr(prefix.size());
}

IpcReply ipcBodyTooLarge() {
  return {413, "application/json",
          toJsonText(Json("the request body is larger than " + std::to_string(kMaxIpcBodyBytes) + " bytes")), {}};
}

void invokeIpc(const CommandTable& commands, std::string_view name, std::string_view body, bool rawTextAccepted,
               std::function<void(IpcReply)> done) {
  ReplyForm form{std::string(rawTextAccepted ? commands.textMember(name) : std::string_view()), commands.writesJson(name)};
  commands.invoke(name, body, [form = std::move(form), done = std::move(done)](CommandResult result) {
    IpcReply reply;
    try {
      reply = toIpcReply(std::move(result), form);
    } catch (const std::bad_alloc&) {
      // Escaping a transcript of hundreds of MB into JSON may not fit in memory; the raw text
      // path needs no copy.
      reply = {500, "application/json", toJsonText(Json(kOutOfMemory)), {}};
    }
    done(std::move(reply));
  });
}

}  // namespace tallywise
