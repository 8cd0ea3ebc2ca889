#include "published_model_list.h"

#include <algorithm>
#include <cmath>

namespace tallywise {

namespace {

// The largest whole number the page's numbers (doubles) hold exactly; a larger one may already
// have been rounded on its way in.
constexpr double kMaxExactWhole = 9'007'199'254'740'991.0;

constexpr const char* kPriceMembers[] = {"inputPerMTok", "outputPerMTok", "cacheWrite5mPerMTok",
                                         "cacheWrite1hPerMTok", "cacheReadPerMTok"};

bool isText(const JsonValue* v) { return v != nullptr && v->type == JsonValue::Type::string; }

bool isPositiveWhole(const JsonValue* v) {
  return v != nullptr && v->type == JsonValue::Type::number && v->number >= 1 &&
         v->number <= kMaxExactWhole && std::trunc(v->number) == v->number;
}

bool isPrice(const JsonValue* v) {
  return v != nullptr && v->type == JsonValue::Type::number && std::isfinite(v->number) &&
         v->number >= 0;
}

}  // namespace

bool isValidModelPrice(const JsonValue& row) {
  return row.type == JsonValue::Type::object && isText(row.find("match")) &&
         isText(row.find("name")) && isPositiveWhole(row.find("contextWindow")) &&
         std::all_of(std::begin(kPriceMembers), std::end(kPriceMembers),
                     [&row](const char* name) { return isPrice(row.find(name)); });
}

bool isValidPublishedModelList(const JsonValue& document) {
  if (document.type != JsonValue::Type::object || !isPositiveWhole(document.find("version"))) {
    return false;
  }
  const JsonValue* models = document.find("models");
  return models != nullptr && models->type == JsonValue::Type::array && !models->items.empty() &&
         std::all_of(models->items.begin(), models->items.end(), isValidModelPrice);
}

}  // namespace tallywise
