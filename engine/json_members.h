// The one way records become JSON and come back: each record lists its members once, in a
// visitMembers overload found by argument-dependent lookup, and writing and reading both walk
// that list, so the two can never disagree on a name or the order.
//
//   template <class R, class Visit>
//     requires std::same_as<std::remove_const_t<R>, WeekTotals>
//   void visitMembers(R& t, Visit&& visit) {
//     visit("thisWeekTokens", t.thisWeekTokens);
//     ...
//   }
//
// One overload serves the const record (writing) and the mutable one (reading). A record that
// is only ever written may visit computed values instead of members.
//
// Reading is lenient: a member that is missing or of another type keeps the record's default
// (0, the empty text, false, null; CoachConfig's own thresholds), unknown members are ignored,
// and of a member named twice the last counts, as JSON.parse keeps it. Only text that is not
// JSON, or a value that is not an object (or, for a list, not an array of objects), fails.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json_cursor.h"
#include "json_writer.h"
#include "result.h"

namespace tallywise {

// A record with a member list.
template <class R>
concept JsonRecord = requires(const R& r) { visitMembers(r, [](const char*, const auto&) {}); };

template <class T>
void writeJsonValue(JsonWriter& w, const T& value);

template <class T>
inline constexpr bool kIsOptionalRecord = false;
template <JsonRecord R>
inline constexpr bool kIsOptionalRecord<std::optional<R>> = true;

// An optional record member that is absent is left out, as JSON.stringify leaves out a member
// that is undefined; an optional text or number is written null.
template <JsonRecord R>
void writeJson(JsonWriter& w, const R& record) {
  w.beginObject();
  visitMembers(record, [&w](const char* name, const auto& member) {
    if constexpr (kIsOptionalRecord<std::remove_cvref_t<decltype(member)>>) {
      if (!member) return;
    }
    w.key(name);
    writeJsonValue(w, member);
  });
  w.endObject();
}

template <class T>
void writeJson(JsonWriter& w, const std::vector<T>& list) {
  w.beginArray();
  for (const T& item : list) writeJsonValue(w, item);
  w.endArray();
}

// null for a missing value.
template <class T>
void writeJson(JsonWriter& w, const std::optional<T>& value) {
  if (value) {
    writeJsonValue(w, *value);
  } else {
    w.null();
  }
}

// A value as JsonWriter::value takes it (texts, numbers, flags), or else through writeJson
// (records, lists, optional values, and the enumerations that name themselves).
template <class T>
void writeJsonValue(JsonWriter& w, const T& value) {
  if constexpr (requires { w.value(value); }) {
    w.value(value);
  } else {
    writeJson(w, value);
  }
}

// One record (or list of records) as compact JSON text.
template <class T>
[[nodiscard]] std::string toJson(const T& record) {
  JsonWriter w;
  writeJsonValue(w, record);
  return w.take();
}

// A whole number the page passed as a JavaScript number (a time in ms, a count, a size), which
// holds it exactly; a fraction is cut off, and out-of-range values and NaN (never written by
// this program) read as 0 rather than overflow.
template <class Int>
[[nodiscard]] Int wholeNumber(double v) {
  if (!std::isfinite(v)) return 0;
  const double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<Int>::min()) ||
      t >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return 0;
  }
  return static_cast<Int>(t);
}

namespace json_members {

// Reading goes straight from the text into the record, in one pass and without a tree, with
// the meaning JSON.parse gives the text: each read below takes the cursor at a value and
// consumes it whatever its type, storing it only when the type fits the member (the member
// otherwise keeps what it holds); false when the text is not valid JSON.

inline bool readValue(JsonCursor& c, int depth, double& out) {
  return c.atNumber() ? c.number(out) : c.skipValue(depth);
}

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
bool readValue(JsonCursor& c, int depth, Int& out) {
  if (!c.atNumber()) return c.skipValue(depth);
  double number = 0;
  if (!c.number(number)) return false;
  out = wholeNumber<Int>(number);
  return true;
}

// A number, or null (or a value of another type) for a missing one.
template <std::integral Int>
  requires(!std::same_as<Int, bool>)
bool readValue(JsonCursor& c, int depth, std::optional<Int>& out) {
  return c.atNumber() ? readValue(c, depth, out.emplace()) : c.skipValue(depth);
}

inline bool readValue(JsonCursor& c, int depth, bool& out) {
  if (c.at('t') || c.at('f')) {
    out = c.at('t');
    return c.literal(out ? "true" : "false");
  }
  return c.skipValue(depth);
}

inline bool readText(JsonCursor& c, std::string& out) {
  json::RawString text;
  if (!c.string(text)) return false;
  if (text.escaped) {
    out.clear();
    json::appendDecoded(out, text);
  } else {
    out.assign(text.begin, text.end);
  }
  return true;
}

inline bool readValue(JsonCursor& c, int depth, std::string& out) {
  return c.at('"') ? readText(c, out) : c.skipValue(depth);
}

inline bool readValue(JsonCursor& c, int depth, std::optional<std::string>& out) {
  return c.at('"') ? readText(c, out.emplace()) : c.skipValue(depth);
}

inline bool readValue(JsonCursor& c, int depth, std::vector<std::string>& out) {
  if (!c.at('[')) return c.skipValue(depth);
  return c.items(']', [&] { return c.at('"') ? readText(c, out.emplace_back()) : c.skipValue(depth + 1); });
}

template <JsonRecord R>
bool readObject(JsonCursor& c, int depth, R& record);

template <JsonRecord R>
bool readValue(JsonCursor& c, int depth, R& out) {
  if (!c.at('{')) return c.skipValue(depth);
  out = R{};
  return readObject(c, depth, out);
}

// A record, or null (or a value of another type) for a missing one.
template <JsonRecord R>
bool readValue(JsonCursor& c, int depth, std::optional<R>& out) {
  if (!c.at('{')) return c.skipValue(depth);
  return readObject(c, depth, out.emplace());
}

template <JsonRecord R>
bool readValue(JsonCursor& c, int depth, std::vector<R>& out) {
  if (!c.at('[')) return c.skipValue(depth);
  return c.items(']', [&] { return c.at('{') ? readObject(c, depth + 1, out.emplace_back()) : c.skipValue(depth + 1); });
}

// Sets member (the one at index in R's member list) back to a fresh record's value.
template <JsonRecord R, class T>
void resetMember(std::size_t index, T& member) {
  static const R defaults{};
  std::size_t i = 0;
  visitMembers(defaults, [&](const char*, const auto& value) {
    if constexpr (std::same_as<std::remove_cvref_t<decltype(value)>, T>) {
      if (i == index) member = value;
    }
    ++i;
  });
}

// Members of R that are named again: the last one counts, so an earlier one's value goes (up
// to the 64th member this is tracked; beyond it every member is read afresh).
inline constexpr std::size_t kTrackedMembers = 64;

// Whether a member's name (decoded) is name; no strlen, since the names are short and many.
inline bool sameName(std::string_view key, const char* name) {
  for (const char c : key) {
    if (c == '\0' || *name != c) return false;
    ++name;
  }
  return *name == '\0';
}

// The cursor is at a member's name: reads its value into the member of that name, wherever it
// is in R's member list, or validates and passes over the value of a name R does not have.
template <JsonRecord R>
bool readAnyMember(JsonCursor& c, int depth, R& record, std::uint64_t& seen) {
  json::RawString raw;
  if (!c.memberName(raw)) return false;
  std::string unescaped;
  const std::string_view key = raw.escaped ? std::string_view(unescaped = json::decoded(raw)) : raw.raw();
  bool known = false;
  bool valid = true;
  std::size_t index = 0;
  visitMembers(record, [&](const char* name, auto& member) {
    const std::size_t i = index++;
    if (known || !sameName(key, name)) return;
    known = true;
    if (i >= kTrackedMembers || (seen >> i & 1) != 0) {
      resetMember<R>(i, member);
    } else {
      seen |= std::uint64_t{1} << i;
    }
    valid = readValue(c, depth + 1, member);
  });
  return known ? valid : c.skipValue(depth + 1);
}

// The cursor is at an object's opening brace: its known members read into record (which holds
// a fresh record's values), the others validated and passed over.
template <JsonRecord R>
bool readObject(JsonCursor& c, int depth, R& record) {
  bool more = c.open('}');
  bool valid = true;
  std::uint64_t seen = 0;
  // Records are mostly written from their member list, so members are read in list order, one
  // comparison each, for as long as the text follows it; the rest are looked up by name.
  bool inOrder = more;
  std::size_t index = 0;
  visitMembers(record, [&](const char* name, auto& member) {
    const std::size_t i = index++;
    if (!inOrder) return;
    if (i >= kTrackedMembers || !c.memberNamed(name)) {
      inOrder = false;
      return;
    }
    seen |= std::uint64_t{1} << i;
    valid = readValue(c, depth + 1, member) && c.next('}', more);
    inOrder = valid && more;
  });
  while (valid && more) valid = readAnyMember(c, depth, record, seen) && c.next('}', more);
  return valid;
}

inline constexpr const char* kNotJson = "not valid JSON";

}  // namespace json_members

// A record read from the JSON text of an object, e.g. readRecord<SessionSummary>(text).
// Fails with "not valid JSON", or "expected an object" for valid JSON of another kind.
template <JsonRecord R>
[[nodiscard]] Result<R> readRecord(std::string_view text) {
  JsonCursor c(text);
  c.skipSpace();
  R record{};
  const bool isObject = c.at('{');
  const bool valid = isObject ? json_members::readObject(c, 0, record) : c.skipValue(0);
  if (!valid || !c.finish()) return Failure{json_members::kNotJson};
  if (!isObject) return Failure{"expected an object"};
  return record;
}

// Records read from the JSON text of an array of objects, e.g.
// readRecordList<ModelPrice>(text). Fails with "not valid JSON", or for valid JSON with
// "expected an array" or, when an element is no object, "expected an object".
template <JsonRecord R>
[[nodiscard]] Result<std::vector<R>> readRecordList(std::string_view text) {
  JsonCursor c(text);
  c.skipSpace();
  std::vector<R> list;
  const char* wrongShape = nullptr;
  bool valid = false;
  if (c.at('[')) {
    valid = c.items(']', [&] {
      if (wrongShape == nullptr && c.at('{')) return json_members::readObject(c, 1, list.emplace_back());
      wrongShape = "expected an object";
      return c.skipValue(1);
    });
  } else {
    wrongShape = "expected an array";
    valid = c.skipValue(0);
  }
  if (!valid || !c.finish()) return Failure{json_members::kNotJson};
  if (wrongShape != nullptr) return Failure{wrongShape};
  return list;
}

}  // namespace tallywise
