#include "coaching_json.h"

namespace tallywise {

void writeJson(JsonWriter& w, Severity severity) { w.value(severityName(severity)); }

void writeJson(JsonWriter& w, CacheTemperature temperature) {
  w.value(temperatureName(temperature));
}

void writeJson(JsonWriter& w, const UsageWindows& windows) {
  w.beginObject();
  w.key("windows");
  writeJson(w, windows.windows);
  w.key("current");
  writeJson(w, windows.current);
  w.key("week");
  w.beginObject();
  w.key("totalTokens");
  w.value(windows.week.totalTokens);
  w.key("costUsd");
  w.value(windows.week.costUsd);
  w.key("byFamily");
  w.beginObject();
  for (const auto& [family, usage] : windows.week.byFamily) {
    w.key(family);
    writeJson(w, usage);
  }
  w.endObject();
  w.endObject();
  w.endObject();
}

}  // namespace tallywise
