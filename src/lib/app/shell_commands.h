// The shell's own facilities as page commands: the link opener and process control.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "command_table.h"
#include "shell.h"

namespace tallywise {

// open_url (url: text): opens an http, https, mailto or tel URL with the desktop's default
//   handler; any other scheme is refused. Replies null.
// process_exit: ends the event loop, and so the program. Replies null.
// process_restart: starts `program` again with the arguments of `argv` (its first element
//   aside), then ends this one; replies null, or the reason when the new process cannot be
//   started (this one then keeps running).
// `shell` must outlive the commands; they run on the main thread.
std::vector<Command> shellCommands(Shell& shell, std::filesystem::path program, std::vector<std::string> argv);

// The running executable's path, read once at start-up: after an update has swapped the
// install tree, /proc/self/exe names the removed old file, while this path holds the new one.
// Empty when it cannot be found. Any thread.
std::filesystem::path runningProgram();

}  // namespace tallywise
