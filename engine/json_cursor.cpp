/*
 * Checks one JSON value and moves past it, recursing through the items of objects and arrays.
 */
#include "json_cursor.h"

namespace tallywise {

bool JsonCursor::skipValue(int depth) {
  // Depth 256 is still accepted; 257 is refused before its first byte is read.
  if (p_ == end_ || depth > kMaxJsonDepth) return false;
  switch (*p_) {
    case '{':
      return items('}', [&] {
        json::RawString name;
        return memberName(name) && skipValue(depth + 1);
      });
    case '[': return items(']', [&] { return skipValue(depth + 1); });
    case '"': {
      json::RawString text;
      return string(text);
    }
    case 't': return literal("true");
    case 'f': return literal("false");
    case 'n': return literal("null");
    default: return step(json::scanNumber(p_, end_));
  }
}

}  // namespace tallywise
