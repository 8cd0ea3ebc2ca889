// Small builders for transcript lines and events, so each test shows only what it is about.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "records.h"

namespace tallywise::test {

// Lines joined with line feeds (no final one).
inline std::string lines(std::initializer_list<std::string_view> each) {
  std::string text;
  for (std::string_view line : each) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// A user line whose message.content is the JSON text `content`; `extra` adds members.
inline std::string userLine(std::string_view content, std::string_view extra = "") {
  return std::string(R"({"type":"user","message":{"role":"user","content":)") +
         std::string(content) + "}" + std::string(extra) +
         R"(,"timestamp":"2025-06-01T12:00:00.000Z"})";
}

// An assistant line with the JSON texts `usage` and `extra` members (model, id, ...) in message.
inline std::string assistantLine(std::string_view usage, std::string_view messageExtra = "",
                                 std::string_view extra = "") {
  return std::string(R"({"type":"assistant","message":{"role":"assistant")") +
         std::string(messageExtra) + R"(,"usage":)" + std::string(usage) + "}" +
         std::string(extra) + R"(,"timestamp":"2025-06-01T12:00:01.000Z"})";
}

inline TokenUsage usage(double input, double output, double cacheRead = 0, double cacheWrite = 0,
                        double cacheWrite5m = 0, double cacheWrite1h = 0) {
  return {input, output, cacheRead, cacheWrite, cacheWrite5m, cacheWrite1h};
}

inline TranscriptEvent prompt(std::int64_t ts, std::int64_t length = 10) {
  TranscriptEvent e;
  e.kind = EventKind::user;
  e.ts = ts;
  e.textLength = length;
  e.isPrompt = true;
  return e;
}

// A user event that is not a prompt: a tool result or a meta message.
inline TranscriptEvent toolResult(std::int64_t ts, bool sidechain = false) {
  TranscriptEvent e;
  e.kind = EventKind::user;
  e.ts = ts;
  e.sidechain = sidechain;
  return e;
}

inline TranscriptEvent assistant(std::int64_t ts, std::string model, TokenUsage u,
                                 std::string messageId = "", bool sidechain = false) {
  TranscriptEvent e;
  e.kind = EventKind::assistant;
  e.ts = ts;
  e.model = std::move(model);
  e.usage = u;
  e.messageId = std::move(messageId);
  e.sidechain = sidechain;
  return e;
}

inline TranscriptEvent compaction(std::int64_t ts) {
  TranscriptEvent e;
  e.kind = EventKind::compaction;
  e.ts = ts;
  return e;
}

}  // namespace tallywise::test
