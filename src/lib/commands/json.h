// The JSON the host exchanges with the page.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tallywise {

// Objects keep their members in insertion order: records travel with their keys in the order
// the page documents them.
using Json = nlohmann::ordered_json;

// `value` as compact JSON text. Any ill-formed UTF-8 in its strings is replaced, so this never
// throws. Any thread.
std::string toJsonText(const Json& value);

}  // namespace tallywise
