#include "json.h"

#include "json_cursor.h"

namespace tallywise {

Json parseJsonText(std::string_view text) {
  // The engine's one walker of the grammar checks the text and its depth first.
  JsonCursor cursor(text);
  cursor.skipSpace();
  if (!cursor.skipValue(0) || !cursor.finish()) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, false);
}

std::string toJsonText(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tallywise
