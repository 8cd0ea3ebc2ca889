#include "published_model_list.h"

#include <gtest/gtest.h>

#include <concepts>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <type_traits>
#include <string>
#include <string_view>

#include "json_members.h"
#include "model_catalog.h"
#include "record_json.h"

namespace tallywise {
namespace {

constexpr char kRow[] =
    R"({"match":"opus","name":"Opus","contextWindow":200000,"inputPerMTok":5,"outputPerMTok":25,)"
    R"("cacheWrite5mPerMTok":6.25,"cacheWrite1hPerMTok":10,"cacheReadPerMTok":0.5})";

constexpr char kLongContext[] =
    R"({"thresholdTokens":200000,"inputPerMTok":6,"outputPerMTok":22.5,"cacheWrite5mPerMTok":7.5,)"
    R"("cacheWrite1hPerMTok":12,"cacheReadPerMTok":0.6})";

// kRow with `member` set to `value` (appended: the last of repeated members counts).
std::string rowWith(std::string_view member, std::string_view value) {
  std::string row = kRow;
  row.pop_back();
  row.append(",\"").append(member).append("\":").append(value).append("}");
  return row;
}

// A JSON array of the given texts.
std::string list(std::initializer_list<std::string_view> items) {
  std::string text = "[";
  for (std::string_view item : items) text.append(text.size() > 1 ? "," : "").append(item);
  return text.append("]");
}

// The rows of a published document, read as the page reads them.
struct PublishedRows {
  ModelList models;
};

template <class R, class Visit>
  requires std::same_as<std::remove_const_t<R>, PublishedRows>
void visitMembers(R& p, Visit&& visit) {
  visit("models", p.models);
}

std::string documentWith(std::string_view version, std::string_view models) {
  std::string text = R"({"version":)";
  text.append(version).append(R"(,"models":)").append(models).append("}");
  return text;
}

bool validDocument(const std::string& text) {
  const Result<JsonValue> parsed = parseJson(text);
  return parsed.ok() && isValidPublishedModelList(parsed.value());
}

TEST(PublishedModelList, AcceptsOnlyDocumentsWhoseEveryPartHasItsForm) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {documentWith("1", list({kRow})), true},
      {documentWith("9007199254740991", list({kRow, kRow})), true},
      {R"({"models":[)" + std::string(kRow) + R"(],"version":3,"notes":{"any":[1]}})", true},
      {documentWith("2", list({rowWith("extra", "[null]")})), true},
      {documentWith("2", list({rowWith("match", R"("")")})), true},
      {documentWith("2", list({rowWith("inputPerMTok", "0")})), true},
      {documentWith("2", list({rowWith("contextWindow", "1e6")})), true},
      {documentWith("2", list({rowWith("longContext", "null")})), true},
      {documentWith("2", list({rowWith("longContext", kLongContext)})), true},
      // version
      {documentWith("0", list({kRow})), false},
      {documentWith("1.5", list({kRow})), false},
      {documentWith(R"("1")", list({kRow})), false},
      {documentWith("-1", list({kRow})), false},
      {documentWith("9007199254740992", list({kRow})), false},
      {R"({"models":)" + list({kRow}) + "}", false},
      // the document and its list
      {documentWith("1", "[]"), false},
      {documentWith("1", kRow), false},
      {R"({"version":1})", false},
      {list({kRow}), false},
      {"null", false},
      {documentWith("1", list({kRow, "null"})), false},
      // one bad row rejects the whole document
      {documentWith("1", list({kRow, rowWith("contextWindow", "0")})), false},
      {documentWith("1", list({rowWith("contextWindow", "1.5")})), false},
      {documentWith("1", list({rowWith("contextWindow", R"("200000")")})), false},
      {documentWith("1", list({rowWith("contextWindow", "1e400")})), false},
      {documentWith("1", list({rowWith("outputPerMTok", "-0.01")})), false},
      {documentWith("1", list({rowWith("cacheReadPerMTok", R"("0.5")")})), false},
      {documentWith("1", list({rowWith("cacheWrite1hPerMTok", "1e999")})), false},
      {documentWith("1", list({rowWith("cacheWrite5mPerMTok", "null")})), false},
      {documentWith("1", list({rowWith("name", "7")})), false},
      {documentWith("1", list({rowWith("match", "null")})), false},
      {documentWith("1", R"([{"match":"x","name":"x","contextWindow":1}])"), false},
      {documentWith("1", list({rowWith("longContext", "[]")})), false},
      {documentWith("1", list({rowWith("longContext", R"({"thresholdTokens":0,"inputPerMTok":6,"outputPerMTok":22.5,"cacheWrite5mPerMTok":7.5,"cacheWrite1hPerMTok":12,"cacheReadPerMTok":0.6})")})), false},
      {documentWith("1", list({rowWith("longContext", R"({"thresholdTokens":200000,"inputPerMTok":6})")})), false},
  };
  for (const auto& c : cases) EXPECT_EQ(validDocument(c.text), c.valid) << c.text;
}

TEST(PublishedModelList, ChecksARowOnItsOwn) {
  const Result<JsonValue> good = parseJson(kRow);
  const Result<JsonValue> bad = parseJson(rowWith("inputPerMTok", "-1"));
  ASSERT_TRUE(good.ok() && bad.ok());
  EXPECT_TRUE(isValidModelPrice(good.value()));
  EXPECT_FALSE(isValidModelPrice(bad.value()));
}

// The document the maker publishes is kept in the repository; it must hold exactly the
// built-in catalog, so an offline first start and an online one price alike.
TEST(PublishedModelList, TheRepositorysDocumentIsTheBuiltInCatalog) {
  std::ifstream file(TALLYWISE_PUBLISHED_MODELS);
  ASSERT_TRUE(file) << TALLYWISE_PUBLISHED_MODELS;
  std::stringstream text;
  text << file.rdbuf();
  const Result<JsonValue> document = parseJson(text.str());
  ASSERT_TRUE(document.ok());
  EXPECT_TRUE(isValidPublishedModelList(document.value()));
  const Result<PublishedRows> rows = readRecord<PublishedRows>(text.str());
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows.value().models, builtInCatalog())
      << "publish/models.json and the built-in catalog differ; the catalog as JSON is\n"
      << toJson(builtInCatalog());
}

}  // namespace
}  // namespace tallywise
