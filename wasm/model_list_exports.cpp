// The published model list's check, for the page's store of the maker's list: the page parses
// and stores the document, the engine decides whether it may be used.
#include <cstdint>

#include "bridge.h"
#include "published_model_list.h"

// true or false: whether (data, size) is the JSON text of a valid published model list (text
// that is not JSON is not).
TW_EXPORT("tw_is_valid_published_model_list")
std::int32_t tw_is_valid_published_model_list(const char* data, std::size_t size) {
  const tallywise::Result<tallywise::JsonValue> parsed =
      tallywise::parseJson(tallywise::wasm::input(data, size));
  return tallywise::wasm::succeed(
      parsed.ok() && tallywise::isValidPublishedModelList(parsed.value()) ? "true" : "false");
}
