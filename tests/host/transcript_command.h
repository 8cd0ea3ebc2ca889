// Running one of the transcript commands from a test as the page would: through the command
// table, with the main loop (where worker commands reply) driven until the reply comes.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "command_table.h"
#include "main_loop.h"
#include "transcript_commands.h"

namespace tallywise::testing {

inline CommandResult runTranscriptCommand(std::string_view name, const Json& args) {
  CommandTable table;
  for (Command& command : transcriptCommands()) table.add(std::move(command));
  std::optional<CommandResult> outcome;
  table.invoke(name, toJsonText(args), [&](CommandResult result) { outcome = std::move(result); });
  runMainLoopUntil([&] { return outcome.has_value(); });
  return outcome.value_or(Failure{"no reply"});
}

}  // namespace tallywise::testing
