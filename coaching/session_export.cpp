/*
 * Writes sessions as CSV or JSON from one shared table of columns. Each column pairs its two names
 * with a function that makes a Cell from a session and its score, and the two writers walk the
 * same table, so a column added there appears in both formats. The Cell's kind, not its content,
 * decides how a value is written: numbers go out bare, texts are escaped, and a cell without a
 * value becomes an empty field or null.
 */
#include "session_export.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "civil_date.h"
#include "json_writer.h"

namespace tallywise {
namespace {

// "2026-03-01T10:00:00.000Z", or "" for 0, which stands for no time.
std::string isoTime(std::int64_t ms) {
  if (ms == 0) return "";
  // Floor division keeps the time of day from going negative before 1970: -1 ms falls on day -1
  // with 86,399,999 ms in the day, which prints as 23:59:59.999.
  const std::int64_t days = civil::floorDiv(ms, civil::kMsPerDay);
  const std::int64_t inDay = ms - days * civil::kMsPerDay;
  int year = 0;
  int month = 0;
  int day = 0;
  civil::civilFromDays(days, year, month, day);
  char text[32];
  // For example, 37,230,045 ms into the day gives 10 hours, 620 % 60 = 20 minutes, 37,230 % 60 =
  // 30 seconds and 45 ms, printed as 10:20:30.045.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day,
                static_cast<int>(inDay / 3'600'000), static_cast<int>(inDay / 60'000 % 60),
                static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
  return text;
}

// A cell's value: a number, a text, or nothing.
struct Cell {
  enum class Kind { number, text, none } kind = Kind::none;
  double number = 0;
  std::string text;
};

Cell number(double value) { return {Cell::Kind::number, value, {}}; }
Cell text(std::string value) { return {Cell::Kind::text, 0, std::move(value)}; }
Cell textOrNone(const std::string& value) { return value.empty() ? Cell{} : text(value); }
// Unlike the overload above, a present but empty string stays a text here: JSON then shows ""
// rather than null, while the CSV field is empty either way.
Cell textOrNone(const std::optional<std::string>& value) { return value ? text(*value) : Cell{}; }

// The score pointer is null for a session that has no score entry, so a cell function must check
// it before reading from it.
struct Column {
  const char* csvHeader;
  const char* jsonKey;
  std::function<Cell(const SessionSummary&, const SessionScore*)> cell;
};

// Built on the first call and shared afterwards. The order of the entries is the order of the CSV
// fields and of the JSON keys, and the CSV header comes from the same entries as the rows.
const std::vector<Column>& columns() {
  static const std::vector<Column> all = {
      {"Grade", "grade", [](const SessionSummary&, const SessionScore* s) { return s ? text(s->grade) : Cell{}; }},
      {"Score", "score", [](const SessionSummary&, const SessionScore* s) { return s && s->score ? number(*s->score) : Cell{}; }},
      {"Started", "started", [](const SessionSummary& s, const SessionScore*) { return textOrNone(isoTime(s.startTs)); }},
      {"Ended", "ended", [](const SessionSummary& s, const SessionScore*) { return textOrNone(isoTime(s.endTs)); }},
      {"Project", "project", [](const SessionSummary& s, const SessionScore*) { return text(s.project); }},
      {"Working folder", "cwd", [](const SessionSummary& s, const SessionScore*) { return textOrNone(s.cwd); }},
      {"Session", "sessionId", [](const SessionSummary& s, const SessionScore*) { return text(s.sessionId); }},
      {"Turns", "turns", [](const SessionSummary& s, const SessionScore*) { return number(static_cast<double>(s.turnCount)); }},
      {"Duration (ms)", "durationMs", [](const SessionSummary& s, const SessionScore*) { return number(static_cast<double>(s.durationMs)); }},
      {"Tokens", "totalTokens", [](const SessionSummary& s, const SessionScore*) { return number(s.totalTokens); }},
      {"Input", "inputTokens", [](const SessionSummary& s, const SessionScore*) { return number(s.usage.input); }},
      {"Output", "outputTokens", [](const SessionSummary& s, const SessionScore*) { return number(s.usage.output); }},
      {"Cache read", "cacheReadTokens", [](const SessionSummary& s, const SessionScore*) { return number(s.usage.cacheRead); }},
      {"Cache write", "cacheWriteTokens", [](const SessionSummary& s, const SessionScore*) { return number(s.usage.cacheWrite); }},
      {"Est. cost (USD)", "estCostUsd", [](const SessionSummary& s, const SessionScore*) { return number(s.estCostUsd); }},
      {"Source", "source", [](const SessionSummary& s, const SessionScore*) { return textOrNone(s.entrypoint); }},
      {"Path", "path", [](const SessionSummary& s, const SessionScore*) { return text(s.path); }},
  };
  return all;
}

// A text cell as RFC 4180 writes it, defused for spreadsheets that would run a formula.
void appendCsvText(std::string& out, std::string_view value) {
  // A formula is quoted even when it has no comma: =1+1 becomes "'=1+1". Number cells do not pass
  // through here, so a negative number keeps its plain minus sign.
  const bool formula = !value.empty() && std::string_view("=+-@").find(value.front()) != std::string_view::npos;
  const bool quoted = formula || value.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (formula) out += '\'';
  for (const char c : value) {
    // RFC 4180 doubles a quote inside a quoted field, so say "hi" becomes "say ""hi""". A value
    // with a quote in it is enclosed as well, because the search above looks for that character.
    if (c == '"') out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

std::string csv(std::span<const SessionSummary> sessions, std::span<const SessionScore> scores) {
  std::string out;
  for (std::size_t c = 0; c < columns().size(); ++c) {
    if (c > 0) out += ',';
    out += columns()[c].csvHeader;
  }
  out += "\r\n";
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const SessionScore* score = i < scores.size() ? &scores[i] : nullptr;
    for (std::size_t c = 0; c < columns().size(); ++c) {
      if (c > 0) out += ',';
      const Cell cell = columns()[c].cell(sessions[i], score);
      // A cell of kind none matches neither test and adds nothing; its comma is already written,
      // so the later fields stay under their headers.
      if (cell.kind == Cell::Kind::number) appendJsNumber(out, cell.number);
      if (cell.kind == Cell::Kind::text) appendCsvText(out, cell.text);
    }
    out += "\r\n";
  }
  return out;
}

std::string json(std::span<const SessionSummary> sessions, std::span<const SessionScore> scores) {
  JsonWriter w;
  w.beginArray();
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const SessionScore* score = i < scores.size() ? &scores[i] : nullptr;
    w.beginObject();
    for (const Column& column : columns()) {
      w.key(column.jsonKey);
      const Cell cell = column.cell(sessions[i], score);
      if (cell.kind == Cell::Kind::number) w.value(cell.number);
      if (cell.kind == Cell::Kind::text) w.value(cell.text);
      // The key is already written, so a missing value needs an explicit null to keep the object
      // well formed and give each row the same keys.
      if (cell.kind == Cell::Kind::none) w.null();
    }
    w.endObject();
  }
  w.endArray();
  return w.take();
}

}  // namespace

std::string exportSessions(std::span<const SessionSummary> sessions, std::span<const SessionScore> scores,
                           ExportFormat format) {
  return format == ExportFormat::csv ? csv(sessions, scores) : json(sessions, scores);
}

}  // namespace tallywise
