#include "record_json.h"

namespace tallywise {

void writeJson(JsonWriter& w, EventKind kind) {
  switch (kind) {
    case EventKind::assistant: return w.value("assistant");
    case EventKind::user: return w.value("user");
    case EventKind::compaction: return w.value("compaction");
  }
}

}  // namespace tallywise
