#include "host_commands.h"

#include <utility>

#include "fetch_command.h"
#include "transcript_commands.h"
#include "usage_command.h"
#include "watch_command.h"

namespace tallywise {

CommandTable hostCommands(UpdateSettings update, EmitEvent emit, ShowAlert showAlert,
                          std::shared_ptr<EarlyListing> early) {
  CommandTable table;
  for (Command& command : transcriptCommands(std::move(early))) table.add(std::move(command));
  table.add(versionCommand());
  table.add(watchCommand(emit));
  for (Command& command : liveCommands(emit, std::move(showAlert))) table.add(std::move(command));
  table.add(fetchCommand());
  table.add(usageReportCommand());
  for (Command& command : updateCommands(std::move(update), std::move(emit))) table.add(std::move(command));
  return table;
}

}  // namespace tallywise
