#include "usage_notice_command.h"

#include <utility>

namespace tallywise {

Command usageNoticeCommand(ShowNotice show) {
  return syncCommand("notify_usage", {{"kind", ArgKind::text}, {"title", ArgKind::text}, {"body", ArgKind::text}},
                     [show = std::move(show)](const Json& args) -> CommandResult {
                       const std::string& kind = args["kind"].get_ref<const std::string&>();
                       if (kind != "window" && kind != "week") return Failure{"notify_usage: kind must be \"window\" or \"week\""};
                       show("usage:" + kind, args["title"].get<std::string>(), args["body"].get<std::string>());
                       return Json(nullptr);
                     });
}

}  // namespace tallywise
