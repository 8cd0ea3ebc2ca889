/*
 * Compares the CSV and JSON exports of the same two sessions with literal text. One session has
 * its fields filled in and the other is almost bare with an awkward project name, so together they
 * cover number and time formatting, quoting and missing values.
 */
#include "session_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_fixture.h"

namespace tallywise {
namespace {

std::vector<SessionSummary> twoSessions() {
  SessionSummary a = test::summary("a1");
  // Set after summary() has built the path, so the path still contains "app"; the expected row
  // therefore reads it from the session.
  a.project = "alpha";
  a.cwd = "/home/ana/alpha";
  a.startTs = 1'772'359'200'000;  // 2026-03-01T10:00:00.000Z
  a.endTs = 1'772'359'265'500;
  a.durationMs = 65'500;
  a.turnCount = 2;
  // The sum of the four usage counts below: 10 + 20 + 3,000 + 500.
  a.totalTokens = 3'530;
  a.usage = {.input = 10, .output = 20, .cacheRead = 3'000, .cacheWrite = 500};
  a.estCostUsd = 0.00123;
  a.entrypoint = "cli";
  SessionSummary b = test::summary("b2");
  // A leading equals sign, quotes and a comma in one value: CSV must prefix an apostrophe, double
  // the quotes and wrap the field.
  b.project = "=HYPERLINK(\"x\"),\"quoted\"";
  b.path = "/p/b2.jsonl";
  return {a, b};
}

TEST(SessionExport, WritesCsvRowsWithQuotesAndDefusedFormulas) {
  const std::vector<SessionSummary> sessions = twoSessions();
  const std::vector<SessionScore> scores = {{sessions[0].path, 87, "B", {}}, {sessions[1].path, std::nullopt, "\u2014", {}}};
  const std::string text = exportSessions(sessions, scores, ExportFormat::csv);
  const std::string header =
      "Grade,Score,Started,Ended,Project,Working folder,Session,Turns,Duration (ms),Tokens,Input,Output,"
      "Cache read,Cache write,Est. cost (USD),Source,Path\r\n";
  // In the second row unset times, score, folder, cost and source become empty cells, while unset
  // counts print as 0.
  EXPECT_EQ(text, header +
                      "B,87,2026-03-01T10:00:00.000Z,2026-03-01T10:01:05.500Z,alpha,/home/ana/alpha,a1,2,65500,3530,"
                      "10,20,3000,500,0.00123,cli," + sessions[0].path + "\r\n" +
                      "\u2014,,,,\"'=HYPERLINK(\"\"x\"\"),\"\"quoted\"\"\",,b2,0,0,0,0,0,0,0,0,,/p/b2.jsonl\r\n");
}

TEST(SessionExport, WritesJsonObjectsWithNullsForWhatIsMissing) {
  const std::vector<SessionSummary> sessions = twoSessions();
  // Only the first session gets a score, so the second has to come out with a null grade.
  const std::vector<SessionScore> scores = {{sessions[0].path, 87, "B", {}}};
  const std::string text = exportSessions(sessions, scores, ExportFormat::json);
  const std::string first =
      R"([{"grade":"B","score":87,"started":"2026-03-01T10:00:00.000Z","ended":"2026-03-01T10:01:05.500Z",)"
      R"("project":"alpha","cwd":"/home/ana/alpha","sessionId":"a1",)";
  EXPECT_EQ(text.substr(0, first.size()), first);
  // The second session has no score given, no times and no source.
  EXPECT_NE(text.find(R"({"grade":null,"score":null,"started":null,"ended":null,"project":"=HYPERLINK(\"x\"),\"quoted\"","cwd":null,"sessionId":"b2")"),
            std::string::npos)
      << text;
  EXPECT_EQ(exportSessions({}, {}, ExportFormat::json), "[]");
}

}  // namespace
}  // namespace tallywise
