#include "transcript_parser.h"

#include <array>

#include "byte_scan.h"
#include "js_trim.h"
#include "timestamp.h"
#include "transcript_line.h"

namespace tallywise {

namespace {

// Line types that are understood and carry nothing for the analysis: neither events nor
// skipped lines.
constexpr std::array<std::string_view, 8> kIgnoredTypes = {
    "queue-operation", "file-history-snapshot", "attachment", "last-prompt",
    "mode",            "summary",               "progress",   "ai-title"};

bool isIgnoredType(std::string_view type) {
  for (std::string_view ignored : kIgnoredTypes) {
    if (type == ignored) return true;
  }
  return false;
}

class Classifier {
 public:
  explicit Classifier(ParsedTranscript& into) : into_(into) {}

  // Reads the line whose text starts at `start` (past its leading trimmed characters) and
  // returns where the line ends: its line feed, or the end of the text.
  const char* line(const char* start, const char* end) {
    ++into_.total;
    LineMembers& m = members_;
    const char* after = reader_.read(start, end, m);
    if (after != nullptr) after = skipTrimmedInLine(after, end);
    if (after == nullptr || (after != end && *after != '\n')) {
      ++into_.skipped;
      return scan::findByte(start, end, '\n');
    }
    classify(m);
    return after;
  }

 private:
  void classify(const LineMembers& m) {
    // Taken before the line is classified: a line skipped below still names the entrypoint.
    if (!into_.entrypoint && m.entrypoint.isText()) {
      into_.entrypoint = std::string(reader_.textOf(m.entrypoint.text));
    }
    if (!into_.sessionId && m.sessionId.isText()) {
      into_.sessionId = std::string(reader_.textOf(m.sessionId.text));
    }
    if (!into_.cwd && m.cwd.isText()) into_.cwd = std::string(reader_.textOf(m.cwd.text));
    if (!m.type.isText()) {
      ++into_.skipped;
      return;
    }
    const std::string_view type = reader_.textOf(m.type.text);
    if (type == "assistant") {
      assistant(m);
    } else if (type == "user") {
      user(m);
    } else if (type == "system") {
      if (m.subtype.isText() && reader_.textOf(m.subtype.text) == "compact_boundary") {
        compaction(m);
      }
    } else if (!isIgnoredType(type)) {
      ++into_.skipped;
    }
  }

  std::int64_t ts(const LineMembers& m) {
    return m.timestamp.isText() ? parseTimestamp(reader_.textOf(m.timestamp.text)) : 0;
  }

  void assistant(const LineMembers& m) {
    using Shape = MessageMembers::UsageShape;
    const Shape usage = m.message.usageShape;
    if (!m.messageIsObject || usage == Shape::absent || usage == Shape::other) {
      ++into_.skipped;
      return;
    }
    TranscriptEvent& e = into_.events.emplace_back();
    e.kind = EventKind::assistant;
    e.ts = ts(m);
    e.model = m.message.model.isText() ? std::string(reader_.textOf(m.message.model.text))
                                       : std::string("unknown");
    e.sidechain = m.isSidechain;
    e.usage = m.message.usage;
    if (m.message.id.isText()) e.messageId = reader_.textOf(m.message.id.text);
  }

  void user(const LineMembers& m) {
    if (m.isCompactSummary) {
      compaction(m);
      return;
    }
    const ContentMeasure c = m.messageIsObject ? m.message.content : ContentMeasure{};
    TranscriptEvent& e = into_.events.emplace_back();
    e.kind = EventKind::user;
    e.ts = ts(m);
    e.textLength = c.hasToolResult ? 0 : c.length;
    e.isPrompt = c.hasText && !c.hasToolResult && !m.isMeta && !c.isInterruption();
    e.sidechain = m.isSidechain;
  }

  void compaction(const LineMembers& m) {
    TranscriptEvent& e = into_.events.emplace_back();
    e.kind = EventKind::compaction;
    e.ts = ts(m);
  }

  ParsedTranscript& into_;
  LineReader reader_;
  // Kept from line to line: the reader clears it, and clearing it once a line is enough.
  LineMembers members_;
};

}  // namespace

void parseTranscriptInto(std::string_view text, ParsedTranscript& into) {
  // Lines are read where they stand, without first searching for their ends: a JSON value
  // never holds a raw line feed, so reading a valid line finds its end on the way.
  Classifier classifier(into);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* start = skipTrimmedInLine(p, end);
    const char* lineEnd = start == end || *start == '\n' ? start : classifier.line(start, end);
    p = lineEnd == end ? end : lineEnd + 1;
  }
}

ParsedTranscript parseTranscript(std::string_view text) {
  ParsedTranscript parsed;
  parseTranscriptInto(text, parsed);
  return parsed;
}

}  // namespace tallywise
