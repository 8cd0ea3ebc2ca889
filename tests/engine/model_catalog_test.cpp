#include "model_catalog.h"

#include <gtest/gtest.h>

namespace tallywise {
namespace {

TEST(ModelCatalog, HasTheBuiltInRowsInOrder) {
  const ModelList catalog = builtInCatalog();
  ASSERT_EQ(catalog.size(), 34u);
  EXPECT_EQ(catalog.front().match, "claude-fable-5");
  EXPECT_EQ(catalog[16], (ModelPrice{"claude-3-5-haiku", "Claude Haiku 3.5", 200'000, 0.8, 4, 1, 1.6, 0.08}));
  EXPECT_EQ(catalog.back(), (ModelPrice{"haiku", "Claude Haiku (alias)", 200'000, 1, 5, 1.25, 2, 0.1}));
  EXPECT_EQ(fallbackModel(), (ModelPrice{"", "Unknown model", 200'000, 0, 0, 0, 0, 0}));
}

TEST(ModelCatalog, MatchesTheFirstRowContainedInTheLowerCasedId) {
  struct Case {
    const char* id;
    const char* name;
    double window;
  };
  const Case cases[] = {
      {"claude-opus-4-5-20251101", "Claude Opus 4.5", 200'000},
      {"claude-opus-4-20250514", "Claude Opus 4", 200'000},
      {"claude-sonnet-4-20250514", "Claude Sonnet 4", 200'000},
      {"Claude-Sonnet-4-5", "Claude Sonnet 4.5", 200'000},
      {"claude-opus-4-6[1m]", "Claude Opus 4.6", 1'000'000},
      {"claude-opus-4-6[1M]", "Claude Opus 4.6", 1'000'000},
      {"claude-haiku-4-5[200k]", "Claude Haiku 4.5", 200'000},
      {"claude-haiku-4-5[0k]", "Claude Haiku 4.5", 0},
      {"x[]y[2x][30k][1m]", "Unknown model", 30'000},  // the first complete suffix
      {"my-opus-finetune", "Claude Opus (alias)", 1'000'000},
      {"unknown", "Unknown model", 200'000},
      {"", "Unknown model", 200'000},
      {"mistral[500k]", "Unknown model", 500'000},
  };
  const ModelList catalog = builtInCatalog();
  for (const Case& c : cases) {
    const ModelPrice row = matchModel(c.id, catalog);
    EXPECT_EQ(row.name, c.name) << c.id;
    EXPECT_EQ(row.contextWindow, c.window) << c.id;
  }
  EXPECT_EQ(matchModel("my-opus", catalog).inputPerMTok, 5);
}

TEST(ModelCatalog, NeverMatchesAnEmptyOrCapitalisedMatch) {
  const ModelList list = {{"", "Empty", 1, 1, 1, 1, 1, 1}, {"Opus", "Capital", 2, 2, 2, 2, 2, 2},
                          {"opus", "Lower", 3, 3, 3, 3, 3, 3}};
  EXPECT_EQ(matchModel("Claude-Opus", list).name, "Lower");
  EXPECT_EQ(matchModel("sonnet", list).name, "Unknown model");
}

TEST(ModelCatalog, WidensTheWindowToTheFirstStepHoldingThePeak) {
  const double cases[][3] = {
      {200'000, 150'000, 200'000},     {200'000, 250'000, 500'000},
      {1'000'000, 1'200'000, 2'000'000}, {200'000, 2'500'000, 2'500'000},
      {0, 0, 0},                        {200'000, 300'000, 500'000},
  };
  for (const auto& c : cases) EXPECT_EQ(effectiveContextWindow(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(ModelCatalog, PricesCacheWritesOnlyThroughTheirSplit) {
  const ModelPrice opus48 = matchModel("claude-opus-4-8", builtInCatalog());
  EXPECT_DOUBLE_EQ(usageCost({1000, 500, 10'000, 20'000, 20'000, 0}, opus48), 0.1475);
  EXPECT_DOUBLE_EQ(usageCost({1000, 500, 10'000, 20'000, 0, 0}, opus48), 0.0225);
  EXPECT_EQ(tokenTotal({1, 2, 3, 4, 100, 100}), 10);
}

}  // namespace
}  // namespace tallywise
