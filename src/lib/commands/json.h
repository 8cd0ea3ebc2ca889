// The JSON the host exchanges with the page.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tallywise {

// Objects keep their members in insertion order: records travel with their keys in the order
// the page documents them.
using Json = nlohmann::ordered_json;

// `text` parsed, or a discarded value (is_discarded()) when it is no JSON or nests deeper than
// the engine's reader takes (kMaxJsonDepth). Documents from outside the host (a command's
// arguments, the update manifest) are read through here, so no hostile one ever reaches a walk
// that recurses once per level, as nlohmann's writer does. Never throws; linear in the text.
// Any thread.
Json parseJsonText(std::string_view text);

// `value` as compact JSON text. Any ill-formed UTF-8 in its strings is replaced, so this never
// throws. Any thread.
std::string toJsonText(const Json& value);

}  // namespace tallywise
