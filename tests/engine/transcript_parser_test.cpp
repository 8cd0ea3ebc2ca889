#include "transcript_parser.h"

#include <gtest/gtest.h>

#include "record_json.h"
#include "transcript_lines.h"

namespace tallywise {
namespace {

using test::assistantLine;
using test::lines;
using test::userLine;

constexpr const char* kNoEvents =
    R"({"events":[],"skipped":0,"total":0,"entrypoint":null,"sessionId":null,"cwd":null})";
constexpr const char* kPromptAt12 =
    R"({"kind":"user","ts":1748779200000,"textLength":2,"isPrompt":true,"sidechain":false})";

struct Case {
  const char* name;
  std::string text;
  std::string expected;  // the ParsedTranscript as JSON
};

std::string parsed(std::string events, int skipped, int total, const char* entrypoint = "null",
                   const char* sessionId = "null", const char* cwd = "null") {
  return R"({"events":[)" + events + R"(],"skipped":)" + std::to_string(skipped) +
         R"(,"total":)" + std::to_string(total) + R"(,"entrypoint":)" + entrypoint +
         R"(,"sessionId":)" + sessionId + R"(,"cwd":)" + cwd + "}";
}

std::string userEvent(int length, bool isPrompt, bool sidechain = false, const char* ts = "1748779200000") {
  return std::string(R"({"kind":"user","ts":)") + ts + R"(,"textLength":)" + std::to_string(length) +
         R"(,"isPrompt":)" + (isPrompt ? "true" : "false") + R"(,"sidechain":)" +
         (sidechain ? "true" : "false") + "}";
}

std::string assistantEvent(const char* model, const char* usage, const char* id = "") {
  return std::string(R"({"kind":"assistant","ts":1748779201000,"model":")") + model +
         R"(","sidechain":false,"usage":)" + usage + R"(,"messageId":")" + id + R"("})";
}

constexpr const char* kZeroUsage =
    R"({"input":0,"output":0,"cacheRead":0,"cacheWrite":0,"cacheWrite5m":0,"cacheWrite1h":0})";

TEST(ParseTranscript, FollowsTheLineRules) {
  const Case cases[] = {
      {"empty text", "", kNoEvents},
      {"blank lines only", "\n  \n\t\r\n\xC2\xA0\n", kNoEvents},
      {"CRLF endings, a byte-order mark, no final line feed",
       "\xEF\xBB\xBF" + userLine(R"("hi")") + "\r\n" + userLine(R"("yo")"),
       parsed(std::string(kPromptAt12) + "," + kPromptAt12, 0, 2)},
      {"assistant line without usage", assistantLine("null") + "\n" +
           R"({"type":"assistant","message":{"model":"m"}})",
       parsed("", 2, 2)},
      {"empty usage and no model", assistantLine("{}"), parsed(assistantEvent("unknown", kZeroUsage), 0, 1)},
      {"counters: a text of digits reads 0, a negative number is taken, too large reads 0",
       assistantLine(R"({"input_tokens":"120","output_tokens":-5,"cache_read_input_tokens":1e400})",
                     R"(,"model":"claude-opus-4-6","id":"msg_1")"),
       parsed(assistantEvent("claude-opus-4-6",
                             R"({"input":0,"output":-5,"cacheRead":0,"cacheWrite":0,"cacheWrite5m":0,"cacheWrite1h":0})",
                             "msg_1"),
              0, 1)},
      {"the cache write split",
       assistantLine(R"({"cache_creation_input_tokens":30,"cache_creation":{"ephemeral_5m_input_tokens":10,"ephemeral_1h_input_tokens":20}})"),
       parsed(assistantEvent("unknown",
                             R"({"input":0,"output":0,"cacheRead":0,"cacheWrite":30,"cacheWrite5m":10,"cacheWrite1h":20})"),
              0, 1)},
      {"an array usage is accepted with zeros", assistantLine("[1,2]"),
       parsed(assistantEvent("unknown", kZeroUsage), 0, 1)},
      {"text and tool result blocks: no text length, no prompt",
       userLine(R"([{"type":"text","text":"abc"},{"type":"tool_result","content":"x"}])"),
       parsed(userEvent(0, false), 0, 1)},
      {"empty text content is no prompt", userLine(R"("")"), parsed(userEvent(0, false), 0, 1)},
      {"an empty text block is a prompt", userLine(R"([{"type":"text","text":""}])"),
       parsed(userEvent(0, true), 0, 1)},
      {"UTF-16 units: é 1, 😀 2, an escape 1, blocks summed",
       userLine(R"([{"type":"text","text":"é😀\n"},{"type":"image"},null,{"type":"text","text":"\ud83d\ude00"}])"),
       parsed(userEvent(6, true), 0, 1)},
      {"a meta message keeps its length but is no prompt", userLine(R"("abc")", R"(,"isMeta":true)"),
       parsed(userEvent(3, false), 0, 1)},
      {"a compact summary is only a compaction", userLine(R"("summary")", R"(,"isCompactSummary":true)"),
       parsed(R"({"kind":"compaction","ts":1748779200000})", 0, 1)},
      {"compact boundary, other system lines, ignored types",
       lines({R"({"type":"system","subtype":"compact_boundary","timestamp":"2025-06-01T12:00:00Z"})",
              R"({"type":"system","subtype":"informational"})", R"({"type":"progress"})",
              R"({"type":"ai-title"})", R"({"type":"queue-operation"})"}),
       parsed(R"({"kind":"compaction","ts":1748779200000})", 0, 5)},
      {"unknown types and values that are not objects are skipped",
       lines({R"({"type":"mystery"})", "{}", "42", "[1]", R"({"type":7})", "not json", R"({"a":1,})"}),
       parsed("", 7, 7)},
      {"a skipped line still names the entrypoint", lines({R"({"type":"assistant","entrypoint":"cli"})",
                                                          R"({"type":"user","entrypoint":"sdk-py"})"}),
       parsed(userEvent(0, false, false, "0"), 1, 2, R"("cli")")},
      {"an empty entrypoint is taken", lines({R"({"type":"summary","entrypoint":""})",
                                             R"({"type":"summary","entrypoint":"cli"})"}),
       parsed("", 0, 2, R"("")")},
      {"user lines without message or with other content",
       lines({R"({"type":"user"})", R"({"type":"user","message":{"content":42}})"}),
       parsed(userEvent(0, false, false, "0") + "," + userEvent(0, false, false, "0"), 0, 2)},
      {"isSidechain must be the literal true; a bad timestamp reads 0",
       lines({R"({"type":"user","isSidechain":"true","message":{"content":"a"},"timestamp":"soon"})",
              R"({"type":"user","isSidechain":true,"message":{"content":"a"}})"}),
       parsed(userEvent(1, true, false, "0") + "," + userEvent(1, true, true, "0"), 0, 2)},
      {"an interruption note is no prompt, as a text or a lone text block, escaped or not",
       lines({userLine(R"("[Request interrupted by user]")"),
              userLine(R"([{"type":"text","text":"[Request interrupted by user for tool use]"}])"),
              userLine(R"("\u005bRequest interrupted by user]")")}),
       parsed(userEvent(29, false) + "," + userEvent(42, false) + "," + userEvent(29, false), 0, 3)},
      {"a note beside another text, or a note of another wording, is a prompt",
       lines({userLine(R"([{"type":"text","text":"[Request interrupted by user]"},{"type":"text","text":"go on"}])"),
              userLine(R"("[Request interrupted by user.]")")}),
       parsed(userEvent(34, true) + "," + userEvent(30, true), 0, 2)},
      {"the first sessionId that is a text is kept",
       lines({R"({"type":"summary","sessionId":7})", R"({"type":"summary","sessionId":"parent-1"})",
              R"({"type":"summary","sessionId":"other"})"}),
       parsed("", 0, 3, "null", R"("parent-1")")},
      {"the first cwd that is a text is kept",
       lines({R"({"type":"summary","cwd":["/a"]})", R"({"type":"summary","cwd":"/home/ana/work/shop"})",
              R"({"type":"summary","cwd":"/tmp"})"}),
       parsed("", 0, 3, "null", "null", R"("/home/ana/work/shop")")},
      {"the last of repeated members wins",
       R"({"type":"assistant","type":"user","message":{"content":"a","content":"abcd"}})",
       parsed(userEvent(4, true, false, "0"), 0, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toJson(parseTranscript(c.text)), c.expected) << c.name;
  }
}

TEST(ParseTranscript, PiecesCutAtLineFeedsMergeIntoTheWhole) {
  const std::string text = lines({R"({"type":"summary","entrypoint":"cli"})", userLine(R"("hi")"),
                                  "broken", assistantLine("{}", R"(,"id":"m1")"), userLine(R"("x")")});
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    if (cut != 0 && cut != text.size() && text[cut - 1] != '\n') continue;
    ParsedTranscript merged;
    parseTranscriptInto(std::string_view(text).substr(0, cut), merged);
    parseTranscriptInto(std::string_view(text).substr(cut), merged);
    EXPECT_EQ(merged, parseTranscript(text)) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace tallywise
