// tallywise-analyze history and live, run as a developer runs them, over transcripts written
// line by line into a temporary projects root.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "json_value.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMinute = 60'000;
// 2026-03-01T10:00:00Z
constexpr std::int64_t kStart = 1'772'359'200'000;

std::string isoUtc(std::int64_t ms) {
  const std::time_t seconds = ms / 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return std::string(text) + "." + std::to_string(1000 + ms % 1000).substr(1) + "Z";
}

// Writes a transcript in Claude Code's shape, one line per call.
class Transcript {
 public:
  Transcript(const fs::path& file, const std::string& entrypoint)
      : out_(file), entrypoint_(entrypoint) {}

  Transcript& prompt(std::int64_t ts, std::size_t length) {
    out_ << R"({"type":"user","entrypoint":")" << entrypoint_ << R"(","timestamp":")" << isoUtc(ts)
         << R"(","message":{"role":"user","content":")" << std::string(length, 'x') << "\"}}\n";
    return *this;
  }

  Transcript& reply(std::int64_t ts, int cacheRead, int cacheWrite) {
    out_ << R"({"type":"assistant","timestamp":")" << isoUtc(ts) << R"(","message":{"id":"msg_)"
         << ++calls_
         << R"(","model":"claude-sonnet-4-5","usage":{"input_tokens":100,"output_tokens":50,)"
         << R"("cache_read_input_tokens":)" << cacheRead << R"(,"cache_creation_input_tokens":)"
         << cacheWrite << R"(,"cache_creation":{"ephemeral_5m_input_tokens":)" << cacheWrite
         << "}}}}\n";
    return *this;
  }

 private:
  std::ofstream out_;
  std::string entrypoint_;
  int calls_ = 0;
};

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun analyze(const std::string& arguments) {
  ToolRun run;
  const fs::path errFile =
      fs::temp_directory_path() / ("tallywise-analyze-err-" + std::to_string(::getpid()));
  FILE* pipe =
      popen(("TZ=UTC " TALLYWISE_ANALYZE " " + arguments + " 2>" + errFile.string()).c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  fs::remove(errFile);
  return run;
}

class AnalyzeModes : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("tallywise-analyze-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "app");
    fs::create_directories(root_ / "sdk");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(AnalyzeModes, HistoryCoachesTheSessionsTheFrameKeeps) {
  // Listed out of start order; the second app session restarts 9 minutes after the first ended.
  Transcript(root_ / "app" / "later000.jsonl", "cli")
      .prompt(kStart + 10 * kMinute, 20)
      .reply(kStart + 11 * kMinute, 0, 25'000);
  Transcript(root_ / "app" / "first000.jsonl", "cli")
      .prompt(kStart, 20)
      .reply(kStart + kMinute, 0, 30'000);
  Transcript(root_ / "sdk" / "script00.jsonl", "sdk-py").prompt(kStart, 20).reply(kStart, 0, 5);

  const ToolRun run =
      analyze("history --now " + std::to_string(kStart + 60 * kMinute) + " " + root_.string());
  ASSERT_EQ(run.status, 0);
  const auto parsed = parseJson(run.out);
  ASSERT_TRUE(parsed.ok()) << run.out;
  const JsonValue& report = parsed.value();

  const std::string first = (root_ / "app" / "first000.jsonl").string();
  const std::string later = (root_ / "app" / "later000.jsonl").string();
  const JsonValue& sessions = *report.find("sessions");
  ASSERT_EQ(sessions.items.size(), 2u);  // the SDK session is left out
  EXPECT_EQ(sessions.items[0].find("path")->string, first);
  EXPECT_EQ(sessions.items[1].find("path")->string, later);

  const JsonValue& findings = *report.find("findings");
  ASSERT_EQ(findings.items.size(), 1u);
  const JsonValue& restart = findings.items[0];
  EXPECT_EQ(restart.find("ruleId")->string, "R1");
  EXPECT_EQ(restart.find("severity")->string, "warn");
  EXPECT_EQ(restart.find("sessionPaths")->items.at(0).string, later);
  EXPECT_EQ(restart.find("what")->string,
            "You started a new session in \"app\" only 9 min after the previous one, and it paid "
            "25,000 tokens of cache writes on its very first turn.");
  EXPECT_EQ(restart.find("wastedTokens")->number, 25'000);

  EXPECT_EQ(report.find("hygiene")->number, 100);
  const JsonValue& scores = *report.find("scores");
  ASSERT_EQ(scores.items.size(), 2u);
  EXPECT_EQ(scores.items[1].find("path")->string, later);
  EXPECT_EQ(scores.items[1].find("grade")->string, "A");

  const double tokens = 30'150 + 25'150;
  EXPECT_EQ(report.find("weekTotals")->find("thisWeekTokens")->number, tokens);
  EXPECT_EQ(report.find("weekChange")->string, "first week of data");
  const JsonValue& daily = *report.find("daily");
  ASSERT_EQ(daily.find("entries")->items.size(), 30u);
  const JsonValue& today = daily.find("entries")->items.back();
  EXPECT_EQ(today.find("label")->string, "3/1");
  EXPECT_EQ(today.find("tokens")->number, tokens);
  EXPECT_EQ(daily.find("max")->number, tokens);
}

TEST_F(AnalyzeModes, HistoryCoachesTheFilesThatReadAndNamesTheOthers) {
  Transcript(root_ / "app" / "first000.jsonl", "cli").prompt(kStart, 20).reply(kStart + kMinute, 0, 30'000);
  // 100 GB of zeros without a line feed, and a link that leads nowhere: both listed.
  const fs::path sparse = root_ / "app" / "sparse00.jsonl";
  std::ofstream(sparse).close();
  fs::resize_file(sparse, 100'000'000'000);
  const fs::path escape = root_ / "app" / "escape00.jsonl";
  fs::create_symlink(root_.string() + "-gone.jsonl", escape);

  const ToolRun run = analyze("history --now " + std::to_string(kStart + 60 * kMinute) + " " + root_.string());
  EXPECT_EQ(run.status, 2);
  const auto parsed = parseJson(run.out);
  ASSERT_TRUE(parsed.ok()) << run.out;
  const JsonValue& sessions = *parsed.value().find("sessions");
  ASSERT_EQ(sessions.items.size(), 1u);
  EXPECT_EQ(sessions.items[0].find("path")->string, (root_ / "app" / "first000.jsonl").string());
  EXPECT_NE(run.err.find("tallywise-analyze: " + sparse.string() + ": a line longer than 64 MiB\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("tallywise-analyze: " + escape.string() + ": path not found: "),
            std::string::npos)
      << run.err;
}

TEST_F(AnalyzeModes, LiveGivesTheSignalsOfOneTranscriptAtAMoment) {
  const fs::path file = root_ / "app" / "livesess.jsonl";
  Transcript(file, "cli")
      .prompt(kStart, 20)
      .reply(kStart + kMinute, 0, 40'000)
      .prompt(kStart + 2 * kMinute, 15'000)
      .reply(kStart + 3 * kMinute, 40'000, 4'000);

  // 250 seconds after the newest event: the cache is cooling.
  const ToolRun run =
      analyze("live --now " + std::to_string(kStart + 3 * kMinute + 250'000) + " " + file.string());
  ASSERT_EQ(run.status, 0);
  const auto parsed = parseJson(run.out);
  ASSERT_TRUE(parsed.ok()) << run.out;
  const JsonValue& report = parsed.value();
  EXPECT_EQ(report.find("cacheTimeLeftMs")->number, 50'000);
  EXPECT_EQ(report.find("temperature")->string, "cooling");
  const JsonValue& nudges = *report.find("nudges");
  ASSERT_EQ(nudges.items.size(), 2u);
  EXPECT_EQ(nudges.items[1].string,
            "That last prompt was a mega-paste. Next time, save it to a file and let Claude read "
            "it.");
  const JsonValue& findings = *report.find("findings");
  ASSERT_EQ(findings.items.size(), 1u);
  EXPECT_EQ(findings.items[0].find("ruleId")->string, "R3");
  EXPECT_EQ(findings.items[0].find("what")->string.substr(0, 24), "Session livesess (app) c");
  // 40,000 read of 84,000 read and written.
  EXPECT_EQ(report.find("cacheHitPct")->number, 48);
  EXPECT_DOUBLE_EQ(report.find("contextFill")->number, 44'100.0 / 200'000);
}

TEST_F(AnalyzeModes, BadArgumentsAndMissingFilesExitWithTwo) {
  EXPECT_EQ(analyze("live --now soon " + root_.string()).status, 2);
  EXPECT_EQ(analyze("history " + root_.string()).status, 2);
  EXPECT_EQ(analyze("live --now 0 " + (root_ / "missing.jsonl").string()).status, 2);
}

}  // namespace
}  // namespace tallywise
