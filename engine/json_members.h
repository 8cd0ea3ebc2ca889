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
// (0, the empty text, false, null; CoachConfig's own thresholds), and unknown members are
// ignored. Only a value that is not an object (or, for a list, not an array) fails.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_value.h"
#include "json_writer.h"
#include "result.h"

namespace tallywise {

// A record with a member list.
template <class R>
concept JsonRecord = requires(const R& r) { visitMembers(r, [](const char*, const auto&) {}); };

template <class T>
void writeJsonValue(JsonWriter& w, const T& value);

template <JsonRecord R>
void writeJson(JsonWriter& w, const R& record) {
  w.beginObject();
  visitMembers(record, [&w](const char* name, const auto& member) {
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

// A member that is absent or of another type keeps the record's default.
inline void readMember(const JsonValue* v, double& out) {
  if (v != nullptr && v->type == JsonValue::Type::number) out = v->number;
}

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
void readMember(const JsonValue* v, Int& out) {
  if (v != nullptr && v->type == JsonValue::Type::number) out = wholeNumber<Int>(v->number);
}

inline void readMember(const JsonValue* v, bool& out) {
  if (v != nullptr && v->type == JsonValue::Type::boolean) out = v->boolean;
}

inline void readMember(const JsonValue* v, std::string& out) {
  if (v != nullptr && v->type == JsonValue::Type::string) out = v->string;
}

inline void readMember(const JsonValue* v, std::optional<std::string>& out) {
  if (v != nullptr && v->type == JsonValue::Type::string) out = v->string;
}

inline void readMember(const JsonValue* v, std::vector<std::string>& out) {
  if (v == nullptr || v->type != JsonValue::Type::array) return;
  for (const JsonValue& item : v->items) {
    if (item.type == JsonValue::Type::string) out.push_back(item.string);
  }
}

template <JsonRecord R>
Result<R> readMembers(const JsonValue& v);

template <JsonRecord R>
void readMember(const JsonValue* v, R& out) {
  if (v == nullptr) return;
  Result<R> read = readMembers<R>(*v);
  if (read.ok()) out = std::move(read).value();
}

template <JsonRecord R>
void readMember(const JsonValue* v, std::vector<R>& out) {
  if (v == nullptr || v->type != JsonValue::Type::array) return;
  for (const JsonValue& item : v->items) {
    Result<R> read = readMembers<R>(item);
    if (read.ok()) out.push_back(std::move(read).value());
  }
}

template <JsonRecord R>
Result<R> readMembers(const JsonValue& v) {
  if (v.type != JsonValue::Type::object) return Failure{"expected an object"};
  R record{};
  visitMembers(record, [&v](const char* name, auto& member) { readMember(v.find(name), member); });
  return record;
}

}  // namespace json_members

// A record read from a JSON object, e.g. readRecord<SessionSummary>(value).
template <JsonRecord R>
[[nodiscard]] Result<R> readRecord(const JsonValue& v) {
  return json_members::readMembers<R>(v);
}

// A JSON array read element by element; fails on the first element that fails.
template <class T>
[[nodiscard]] Result<std::vector<T>> readList(const JsonValue& v,
                                              Result<T> (*readOne)(const JsonValue&)) {
  if (v.type != JsonValue::Type::array) return Failure{"expected an array"};
  std::vector<T> list;
  list.reserve(v.items.size());
  for (const JsonValue& item : v.items) {
    Result<T> one = readOne(item);
    if (!one.ok()) return Failure{one.error()};
    list.push_back(std::move(one).value());
  }
  return list;
}

// A JSON array of records, e.g. readRecordList<ModelPrice>(value).
template <JsonRecord R>
[[nodiscard]] Result<std::vector<R>> readRecordList(const JsonValue& v) {
  return readList(v, readRecord<R>);
}

// Parses text and reads it with readOne, e.g. readJsonText(text, readRecord<SessionSummary>).
template <class T>
[[nodiscard]] Result<T> readJsonText(std::string_view text,
                                     Result<T> (*readOne)(const JsonValue&)) {
  Result<JsonValue> parsed = parseJson(text);
  if (!parsed.ok()) return Failure{parsed.error()};
  return readOne(parsed.value());
}

}  // namespace tallywise
