#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json_value.h"
#include "json_writer.h"
#include "model_catalog.h"
#include "record_json.h"

namespace tallywise {
namespace {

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
    std::string_view text;
    const char* json;
  } cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"é — 😀", "\"é — 😀\""},
      {"lone \xED\xA0\x80 surrogate", R"("lone \ud800 surrogate")"},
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

TEST(JsonReader, AcceptsWhatJsonParseAccepts) {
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
  };
  for (const auto& c : cases) EXPECT_EQ(parseJson(c.text).ok(), c.valid) << c.text;
}

TEST(JsonReader, KeepsTheLastOfRepeatedMembersAndDecodesText) {
  const Result<JsonValue> v = parseJson(R"({"a":1,"a":"\ud83d\ude00 \u00e9\/"})");
  ASSERT_TRUE(v.ok());
  ASSERT_NE(v.value().find("a"), nullptr);
  EXPECT_EQ(v.value().find("a")->string, "😀 é/");
  EXPECT_EQ(v.value().find("b"), nullptr);
}

TEST(JsonReader, RefusesNestingBeyondItsLimit) {
  const std::string deep = std::string(kMaxJsonDepth + 2, '[') + std::string(kMaxJsonDepth + 2, ']');
  EXPECT_FALSE(parseJson(deep).ok());
}

TEST(RecordJson, SummariesAndModelListsRoundTrip) {
  SessionSummary s;
  s.sessionId = "s";
  s.entrypoint = "cli";
  s.models = {"a", "b"};
  s.usage = {1, 2, 3, 4, 5, 6};
  s.estCostUsd = 0.1 + 0.2;
  s.fileSize = 9'007'199'254'740'991;
  const Result<SessionSummary> back = readJsonText(toJson(s), readRecord<SessionSummary>);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value(), s);

  const ModelList catalog = builtInCatalog();
  const Result<ModelList> models = readJsonText(toJson(catalog), readRecordList<ModelPrice>);
  ASSERT_TRUE(models.ok());
  EXPECT_EQ(models.value(), catalog);
}

TEST(RecordJson, ReadsLenientlyAndFailsOnlyOnTheWrongShape) {
  const Result<CoachConfig> config = readJsonText(R"({"megaPasteChars":"many","coldCacheGapMs":1})", readRecord<CoachConfig>);
  ASSERT_TRUE(config.ok());
  EXPECT_EQ(config.value().megaPasteChars, 15'000);  // not a number: the default stays
  EXPECT_EQ(config.value().coldCacheGapMs, 1);

  EXPECT_EQ(readJsonText("[]", readRecord<SessionSummary>).error(), "expected an object");
  EXPECT_EQ(readJsonText("{}", readRecordList<ModelPrice>).error(), "expected an array");
  EXPECT_EQ(readJsonText("[{},3]", readRecordList<ModelPrice>).error(), "expected an object");
  EXPECT_EQ(readJsonText("{", readRecord<TranscriptInfo>).error(), "not valid JSON");
}

}  // namespace
}  // namespace tallywise
