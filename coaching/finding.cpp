#include "finding.h"

namespace tallywise {

std::string_view severityName(Severity severity) {
  switch (severity) {
    case Severity::high: return "high";
    case Severity::warn: return "warn";
    case Severity::info: return "info";
  }
  return "info";
}

}  // namespace tallywise
