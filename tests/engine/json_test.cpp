/*
 * Holds the JSON writer and both JSON readers to JavaScript's behaviour. The writer's numbers,
 * escapes and separators are compared with expected text; parseJson, which builds a tree, and
 * readRecord, which fills a struct straight from the text, must then agree on what counts as JSON.
 * The remaining tests cover number rounding, the nesting limit, and how records treat repeated,
 * unknown or wrongly typed members. The record reader's errors tell bad syntax from a wrong shape,
 * and several tests depend on that exact wording.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "json_lex.h"
#include "json_value.h"
#include "json_writer.h"
#include "model_catalog.h"
#include "record_json.h"

namespace tallywise {
namespace {

// Plain digits are used from 1e-6 up to below 1e21, an exponent outside that. The digits are the
// fewest that read back as the same double, so 2^60 ends in zeros: 1152921504606847000. Negative
// zero loses its sign, and infinity and NaN become null, as JSON has no form for them.
TEST(JsonWriter, WritesNumbersAsJavaScriptDoes) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1'000'000, "1000000"},
      {0.7, "0.7"},
      {12.5, "12.5"},
      {-1.25, "-1.25"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e-7, "1e-7"},
      {0.000001, "0.000001"},
      {1.5e-10, "1.5e-10"},
      {9007199254740993.0, "9007199254740992"},
      {std::ldexp(1.0, 60), "1152921504606847000"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsNumber(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

TEST(JsonWriter, EscapesStringsAsJavaScriptDoes) {
  const struct {
    // A string_view, since one case contains a NUL byte that would end a C string.
    std::string_view text;
    const char* json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"é — 😀", "\"é — 😀\""},
      {"lone \xED\xA0\x80 surrogate", R"("lone \ud800 surrogate")"},
      // Past the writer's 16-byte steps: a stop on either side of a step and in the last few bytes.
      {"fifteen plain..\"sixteen plain..\\ and \x1f", R"("fifteen plain..\"sixteen plain..\\ and \u001f")"},
      {"a character that only starts like one: \xED\x9F\xBF, a cut one: \xED\xA0",
       "\"a character that only starts like one: \xED\x9F\xBF, a cut one: \xED\xA0\""},
  };
  for (const auto& c : cases) {
    std::string out;
    appendJsonString(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

TEST(JsonWriter, SeparatesMembersAndElements) {
  JsonWriter w;
  w.beginObject();
  // No call here writes a comma or colon; the writer has to place them, also after a nested empty
  // object.
  w.key("a");
  w.beginArray();
  w.value(1);
  w.beginObject();
  w.endObject();
  w.null();
  w.endArray();
  w.key("b");
  writeJson(w, std::optional<std::string>{});
  w.key("c");
  w.value(true);
  w.endObject();
  EXPECT_EQ(w.text(), R"({"a":[1,{},null],"b":null,"c":true})");
}

// Whether the record reader takes text for JSON (it may still refuse its shape).
bool recordReaderTakes(std::string_view text) {
  const Result<SessionSummary> read = readRecord<SessionSummary>(text);
  // A shape error means the syntax was accepted, so only the one syntax message counts as a
  // refusal.
  return read.ok() || read.error() != "not valid JSON";
}

// The tree parser and the record reader alike.
TEST(JsonReader, AcceptsWhatJsonParseAccepts) {
  // Among the less obvious cases: a lone surrogate escape is valid, a raw tab in a string is not,
  // and a no-break space is no JSON whitespace. That last literal is split so the 1 is not read as
  // part of the hex escape.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {R"( {"a":[1,-0.5e3,true,false,null,"x\u00e9\n"]} )", true},
      {"[]", true},
      {"\n\t 1 \r\n", true},
      {R"("\ud800")", true},
      {"", false},
      {"[1,]", false},
      {"{\"a\" 1}", false},
      {"01", false},
      {"1.", false},
      {"nul", false},
      {"\"tab\there\"", false},
      {"[1] x", false},
      {"\xC2\xA0" "1", false},
      // Inside the members the record reader reads by their type, and those it passes over.
      {R"({"models":[1,{"a":null}],"usage":[],"turnCount":"x","x":{"sessionId":[]}})", true},
      {R"({"turnCount":01})", false},
      {R"({"skipped":tru})", false},
      {R"({"models":["a",]})", false},
      {R"({"usage":{"input":1,}})", false},
      {R"({"entrypoint":"x\u12"})", false},
      {R"({"sessionId":"a" "b"})", false},
      {R"({"sessionId":"a",})", false},
      {R"({"sessionId":"a"}})", false},
      {R"({"x":[}])", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseJson(c.text).ok(), c.valid) << c.text;
    EXPECT_EQ(recordReaderTakes(c.text), c.valid) << c.text;
  }
}

// Short decimals are computed directly, the others by strtod; both give the correctly rounded
// double, as JSON.parse does.
TEST(JsonReader, ReadsNumbersAsTheNearestDouble) {
  const char* cases[] = {
      "0", "-0", "12.5", "0.1", "-2.5", "1769627399260", "3.1104625", "0.000123",
      "9007199254740993", "0.9677184244055285", "0.30000000000000004", "1234567890123456789",
      "12345678901234567890", "0.00000000000000000000001", "1e21", "-2.5e-3", "1E+2",
      "1.7976931348623157e308", "1e400", "123456789012345678901234567890123456789012345678901234567890.5",
  };
  for (const char* text : cases) {
    const std::string_view number(text);
    const double read = json::numberValue(number.data(), number.data() + number.size());
    const double expected = std::strtod(text, nullptr);
    // Bytes are compared because == would take -0 for 0.
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << " read as " << read;
  }
}

TEST(JsonReader, KeepsTheLastOfRepeatedMembersAndDecodesText) {
  const Result<JsonValue> v = parseJson(R"({"a":1,"a":"\ud83d\ude00 \u00e9\/"})");
  ASSERT_TRUE(v.ok());
  ASSERT_NE(v.value().find("a"), nullptr);
  // The surrogate pair joins into one character, and the second a replaces the first although its
  // type differs.
  EXPECT_EQ(v.value().find("a")->string, "😀 é/");
  EXPECT_EQ(v.value().find("b"), nullptr);
}

TEST(JsonReader, RefusesNestingBeyondItsLimit) {
  // Arrays whose innermost one is at depth when the outermost is at 0.
  const auto nested = [](int depth) { return std::string(depth + 1, '[') + std::string(depth + 1, ']'); };
  EXPECT_TRUE(parseJson(nested(kMaxJsonDepth)).ok());
  EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1)).ok());
  // At the limit the syntax passes, and the complaint is that the list's element is an array; one
  // level more and the text no longer counts as JSON.
  EXPECT_EQ(readRecordList<ModelPrice>(nested(kMaxJsonDepth)).error(), "expected an object");
  EXPECT_EQ(readRecordList<ModelPrice>(nested(kMaxJsonDepth + 1)).error(), "not valid JSON");
  // A member's value starts at depth 1, in members the reader knows or not.
  for (const char* member : {"x", "models"}) {
    const std::string open = std::string("{\"") + member + "\":";
    // The object takes one level, so nested gets one less to put its innermost array exactly at
    // the limit.
    EXPECT_TRUE(readRecord<SessionSummary>(open + nested(kMaxJsonDepth - 1) + "}").ok()) << member;
    EXPECT_FALSE(recordReaderTakes(open + nested(kMaxJsonDepth) + "}")) << member;
  }
}

TEST(RecordJson, SummariesAndModelListsRoundTrip) {
  SessionSummary s;
  s.sessionId = "s";
  s.entrypoint = "cli";
  s.models = {"a", "b"};
  s.usage = {1, 2, 3, 4, 5, 6};
  // Needs 17 digits to survive; together with 2^53 - 1 below it tests that no precision is lost on
  // the way.
  s.estCostUsd = 0.1 + 0.2;
  s.fileSize = 9'007'199'254'740'991;
  const Result<SessionSummary> back = readRecord<SessionSummary>(toJson(s));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), s);

  const ModelList catalog = builtInCatalog();
  const Result<ModelList> models = readRecordList<ModelPrice>(toJson(catalog));
  ASSERT_TRUE(models.ok());
  EXPECT_EQ(models.value(), catalog);
}

TEST(RecordJson, ReadsLenientlyAndFailsOnlyOnTheWrongShape) {
  const Result<CoachConfig> config =
      readRecord<CoachConfig>(R"({"megaPasteChars":"many","coldCacheGapMs":1,"marathonMinTurns":2,"marathonMinTurns":null})");
  // Wrongly typed members do not fail the read; only the members concerned fall back to their
  // defaults.
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config.value().megaPasteChars, 15'000);  // not a number: the default stays
  EXPECT_EQ(config.value().coldCacheGapMs, 1);
  EXPECT_EQ(config.value().marathonMinTurns, 8);  // the last of the two counts, and is no number

  EXPECT_EQ(readRecord<SessionSummary>("[]").error(), "expected an object");
  EXPECT_EQ(readRecordList<ModelPrice>("{}").error(), "expected an array");
  EXPECT_EQ(readRecordList<ModelPrice>("[{},3]").error(), "expected an object");
  EXPECT_EQ(readRecord<TranscriptInfo>("{").error(), "not valid JSON");
  // Text that is not JSON says so, whatever its shape up to the fault.
  EXPECT_EQ(readRecordList<ModelPrice>("[{},3,").error(), "not valid JSON");
  EXPECT_EQ(readRecordList<ModelPrice>(R"({"a":})").error(), "not valid JSON");
  EXPECT_EQ(readRecord<SessionSummary>("[1,]").error(), "not valid JSON");
}

// Where reading straight from the text could part from the meaning JSON.parse gives it:
// repeated members, escaped names, members in another order, values of another type, and
// known names inside members passed over.
TEST(RecordJson, ReadsEachMemberAsJsonParseKeepsIt) {
  const struct {
    const char* json;
    // Changes a default summary into the expected one, so an empty body means the members read
    // must leave no trace.
    void (*expect)(SessionSummary& s);
  } cases[] = {
      {R"({"turnCount":3,"turnCount":4})", [](SessionSummary& s) { s.turnCount = 4; }},
      {R"({"cacheHitRatio":0.5,"cacheHitRatio":"half"})", [](SessionSummary&) {}},
      {R"({"models":["a"],"sessionId":"s","models":["b",2,"c"]})",
       [](SessionSummary& s) {
         // The second list replaces the first, and the 2 is dropped since it is no string.
         s.sessionId = "s";
         s.models = {"b", "c"};
       }},
      {R"({"usage":{"input":1,"output":2},"usage":{"output":3}})", [](SessionSummary& s) { s.usage.output = 3; }},
      {R"({"usage":{"input":1},"usage":[1]})", [](SessionSummary&) {}},
      {R"({"entrypoint":"cli","entrypoint":null})", [](SessionSummary&) {}},
      {R"({"sess\u0069onId":"a\nb","sessionId\u0000":"c","project":"p"})",
       [](SessionSummary& s) {
         // An escaped name still matches once decoded, while the one with a trailing NUL is a
         // different name and must not overwrite the value.
         s.sessionId = "a\nb";
         s.project = "p";
       }},
      {R"({"path":"p","sessionId":"s","x":{"turnCount":9},"y":[{"turnCount":9}],"turnCount":2})",
       [](SessionSummary& s) {
         s.path = "p";
         s.sessionId = "s";
         // Only the outermost turnCount counts; the 9s sit inside unknown members.
         s.turnCount = 2;
       }},
      {R"({"fileSize":12.9,"startTs":-1e300,"skipped":true,"totalLines":-3})",
       [](SessionSummary& s) {
         // The fraction is cut off, so 12.9 gives 12, while -1e300 and true leave their members at
         // the defaults.
         s.fileSize = 12;
         s.totalLines = -3;
       }},
  };
  for (const auto& c : cases) {
    SessionSummary expected;
    c.expect(expected);
    const Result<SessionSummary> read = readRecord<SessionSummary>(c.json);
    ASSERT_TRUE(read.ok()) << c.json;
    EXPECT_EQ(read.value(), expected) << c.json;
  }
}

}  // namespace
}  // namespace tallywise
