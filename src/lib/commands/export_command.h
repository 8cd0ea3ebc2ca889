// save_export: a file the page made (the Sessions export) written where the user chooses.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "command_table.h"

namespace tallywise {

// Tells `chosen` the path the user chose for a file suggested as `name`, or nothing when they
// cancelled. Main thread; `chosen` is called once, later, on the main thread.
using SavePathAsker = std::function<void(const std::string& name, std::function<void(std::optional<std::string>)> chosen)>;

// save_export {name, text}: asks for a path with `ask`, writes `text` there whole (replacing
// the file; a failed write leaves no partial file behind) and replies with the path, or null
// when nothing was chosen.
[[nodiscard]] Command saveExportCommand(SavePathAsker ask);

}  // namespace tallywise
