// In the page, local-calendar questions go to JavaScript's Date through two imports that
// ui/src/wasm/bridge.ts supplies.
#include "local_calendar_zone.h"

extern "C" {
__attribute__((import_module("env"), import_name("tw_local_offset_ms")))
double tw_local_offset_ms(double utcMs);
__attribute__((import_module("env"), import_name("tw_local_wall_to_epoch_ms")))
double tw_local_wall_to_epoch_ms(double year, double month, double day, double hour,
                                 double minute, double second, double millisecond);
}

namespace tallywise::zone {

std::int64_t offsetMsAt(std::int64_t utcMs) {
  return static_cast<std::int64_t>(tw_local_offset_ms(static_cast<double>(utcMs)));
}

std::int64_t wallToEpochMs(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
  return static_cast<std::int64_t>(
      tw_local_wall_to_epoch_ms(year, month, day, hour, minute, second, millisecond));
}

}  // namespace tallywise::zone
