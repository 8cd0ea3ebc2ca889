// usage_report: a history cut into usage windows where the cores are, off the page's thread.
#pragma once

#include "command_table.h"

namespace tallywise {

// usage_report {sources, models}: the usage report (without limits) of the call sources' logs
// under the model list, at the host's clock, with its tail, as engine.wasm's tw_usage_report
// writes it. A worker runs it: the cut of a long history takes a second or more. It takes a
// body of up to 512 MiB, since every call log of the history crosses.
[[nodiscard]] Command usageReportCommand();

}  // namespace tallywise
