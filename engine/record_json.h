// The shared records as JSON, members in record order, exactly as the page writes them with
// JSON.stringify; and the records read back from JSON the page hands over.
//
// Reading is lenient: a member that is missing or of another type keeps the record's default
// (0, the empty text, false, null; CoachConfig's own thresholds), and unknown members are
// ignored. Only a value that is not an object (or, for a list, not an array) fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json_value.h"
#include "json_writer.h"
#include "records.h"
#include "result.h"

namespace tallywise {

void writeJson(JsonWriter& w, const TokenUsage& usage);
// Assistant events carry messageId after usage: the id that merges the lines of one call.
void writeJson(JsonWriter& w, const TranscriptEvent& event);
void writeJson(JsonWriter& w, const ParsedTranscript& parsed);
void writeJson(JsonWriter& w, const Turn& turn);
void writeJson(JsonWriter& w, const ModelPrice& row);
void writeJson(JsonWriter& w, const TranscriptInfo& info);
void writeJson(JsonWriter& w, const CoachConfig& config);
void writeJson(JsonWriter& w, const SessionSummary& summary);
void writeJson(JsonWriter& w, const LiveSession& session);
void writeJson(JsonWriter& w, const std::vector<std::string>& texts);

template <class T>
void writeJson(JsonWriter& w, const std::vector<T>& list) {
  w.beginArray();
  for (const T& item : list) writeJson(w, item);
  w.endArray();
}

// One record (or list of records) as compact JSON text.
template <class T>
[[nodiscard]] std::string toJson(const T& record) {
  JsonWriter w;
  writeJson(w, record);
  return w.take();
}

[[nodiscard]] Result<TokenUsage> readTokenUsage(const JsonValue& v);
[[nodiscard]] Result<Turn> readTurn(const JsonValue& v);
[[nodiscard]] Result<ModelPrice> readModelPrice(const JsonValue& v);
[[nodiscard]] Result<TranscriptInfo> readTranscriptInfo(const JsonValue& v);
[[nodiscard]] Result<CoachConfig> readCoachConfig(const JsonValue& v);
[[nodiscard]] Result<SessionSummary> readSessionSummary(const JsonValue& v);
[[nodiscard]] Result<LiveSession> readLiveSession(const JsonValue& v);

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

[[nodiscard]] inline Result<ModelList> readModelList(const JsonValue& v) {
  return readList(v, readModelPrice);
}

// Parses text and reads it with readOne, e.g. readJsonText(text, readSessionSummary).
template <class T>
[[nodiscard]] Result<T> readJsonText(std::string_view text,
                                     Result<T> (*readOne)(const JsonValue&)) {
  Result<JsonValue> parsed = parseJson(text);
  if (!parsed.ok()) return Failure{parsed.error()};
  return readOne(parsed.value());
}

// The same for a JSON array of records, e.g. readJsonList(text, readModelPrice).
template <class T>
[[nodiscard]] Result<std::vector<T>> readJsonList(std::string_view text,
                                                  Result<T> (*readOne)(const JsonValue&)) {
  Result<JsonValue> parsed = parseJson(text);
  if (!parsed.ok()) return Failure{parsed.error()};
  return readList(parsed.value(), readOne);
}

}  // namespace tallywise
