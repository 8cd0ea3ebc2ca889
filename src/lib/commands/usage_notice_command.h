// notify_usage: the page's usage-limit warning shown as a desktop notification.
#pragma once

#include <functional>
#include <string>

#include "command_table.h"

namespace tallywise {

// Shows a notification under `id`: a newer one with the same id replaces it. Main thread.
using ShowNotice = std::function<void(const std::string& id, const std::string& title, const std::string& body)>;

// notify_usage {kind, title, body}: shows the warning for the 5-hour window ("window") or the
// week ("week") under the id "usage:<kind>", so each kind keeps one notification at most; any
// other kind is refused. Replies null.
[[nodiscard]] Command usageNoticeCommand(ShowNotice show);

}  // namespace tallywise
