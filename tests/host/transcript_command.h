// Running one of the transcript commands from a test as the page would: through the command
// table, with the main loop (where worker commands reply) driven until the reply comes, and a
// result the command wrote as JSON text read back as the page reads it.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "command_table.h"
#include "ipc.h"
#include "main_loop.h"
#include "transcript_commands.h"

namespace tallywise::testing {

inline CommandTable transcriptCommandTable(std::shared_ptr<EarlyListing> early = nullptr) {
  CommandTable table;
  for (Command& command : transcriptCommands(std::move(early))) table.add(std::move(command));
  return table;
}

inline CommandResult runCommand(const CommandTable& table, std::string_view name, const Json& args) {
  std::optional<CommandResult> outcome;
  table.invoke(name, toJsonText(args), [&](CommandResult result) { outcome = std::move(result); });
  runMainLoopUntil([&] { return outcome.has_value(); });
  if (!outcome) return Failure{"no reply"};
  if (outcome->ok() && table.writesJson(name)) return Json::parse(outcome->value().get<std::string>());
  return std::move(*outcome);
}

inline CommandResult runTranscriptCommand(std::string_view name, const Json& args) {
  return runCommand(transcriptCommandTable(), name, args);
}

// The reply the transports send for the command, as the page receives it.
inline IpcReply transcriptCommandReply(std::string_view name, const Json& args) {
  const CommandTable table = transcriptCommandTable();
  std::optional<IpcReply> outcome;
  invokeIpc(table, name, toJsonText(args), [&](IpcReply reply) { outcome = std::move(reply); });
  runMainLoopUntil([&] { return outcome.has_value(); });
  return outcome.value_or(IpcReply{500, "application/json", "\"no reply\""});
}

}  // namespace tallywise::testing
