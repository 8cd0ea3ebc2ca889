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

bool hasPrices(const JsonValue& rates) {
  return std::all_of(std::begin(kPriceMembers), std::end(kPriceMembers),
                     [&rates](const char* name) { return isPrice(rates.find(name)); });
}

// Absent, null, or the threshold and five prices of a long-context tier.
bool isLongContext(const JsonValue* v) {
  if (v == nullptr || v->type == JsonValue::Type::null) return true;
  return v->type == JsonValue::Type::object && isPositiveWhole(v->find("thresholdTokens")) &&
         hasPrices(*v);
}

}  // namespace

bool isValidModelPrice(const JsonValue& row) {
  return row.type == JsonValue::Type::object && isText(row.find("match")) &&
         isText(row.find("name")) && isPositiveWhole(row.find("contextWindow")) &&
         hasPrices(row) && isLongContext(row.find("longContext"));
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
