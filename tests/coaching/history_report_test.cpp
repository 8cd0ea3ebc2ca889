#include "history_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"

namespace tallywise {
namespace {

using test::summary;

SessionSummary startingAt(const std::string& id, std::int64_t startTs,
                          const char* entrypoint = "cli") {
  SessionSummary s = summary(id);
  s.startTs = startTs;
  s.endTs = startTs;
  s.entrypoint = entrypoint;
  return s;
}

TEST(HistoryReport, OrdersByStartKeepingListingOrderForTiesAndLeavesSdkSessionsOut) {
  const std::vector<SessionSummary> listing = {
      startingAt("late", 300),  startingAt("tie1", 200), startingAt("empty", 0),
      startingAt("sdk", 100, "sdk-py"), startingAt("tie2", 200), startingAt("early", 100),
  };
  const HistoryReport report = historyReport(listing, CoachConfig{}, 400);
  EXPECT_EQ(historyOrder(listing), (std::vector<std::size_t>{2, 5, 1, 4, 0}));

  std::vector<std::string> ids;
  std::vector<std::string> scored;
  for (const SessionSummary& s : report.sessions) ids.push_back(s.sessionId);
  for (const SessionScore& s : report.scores) scored.push_back(s.path);
  EXPECT_EQ(ids, (std::vector<std::string>{"empty", "early", "tie1", "tie2", "late"}));
  ASSERT_EQ(scored.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(scored[i], report.sessions[i].path);
}

TEST(HistoryReport, AnEmptyHistoryHasNoHygieneAndAQuietMonth) {
  const HistoryReport report = historyReport({}, CoachConfig{}, 0);
  EXPECT_TRUE(report.sessions.empty());
  EXPECT_EQ(report.hygiene, std::nullopt);
  EXPECT_EQ(report.weekChange, "first week of data");
  EXPECT_EQ(report.daily.entries.size(), 30u);
}

}  // namespace
}  // namespace tallywise
