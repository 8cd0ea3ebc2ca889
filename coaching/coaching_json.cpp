#include "coaching_json.h"

namespace tallywise {

void writeJson(JsonWriter& w, Severity severity) { w.value(severityName(severity)); }

void writeJson(JsonWriter& w, CacheTemperature temperature) {
  w.value(temperatureName(temperature));
}

}  // namespace tallywise
