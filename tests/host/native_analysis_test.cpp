// The engine run where the transcripts lie gives what it gives over read_from's text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "early_listing.h"
#include "ipc.h"
#include "model_catalog.h"
#include "os_error.h"
#include "parse_ahead.h"
#include "record_json.h"
#include "session_summary.h"
#include "temp_home.h"
#include "transcript_command.h"
#include "transcript_commands.h"
#include "transcript_parser.h"
#include "transcript_pieces.h"
#include "turns.h"
#include "utf8.h"

namespace tallywise {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

const std::string kPrompt = R"({"type":"user","message":{"role":"user","content":"Fix the caf\xC3\xA9 page"},"timestamp":"2025-06-01T12:00:00.000Z"})";
const std::string kAnswer =
    R"({"type":"assistant","message":{"role":"assistant","model":"claude-sonnet-4-5","id":"m1","usage":{"input_tokens":10,"output_tokens":20,"cache_read_input_tokens":3000,"cache_creation_input_tokens":500}},"timestamp":"2025-06-01T12:00:05.000Z"})";

// Lines of every length from 2 to 25 bytes, so that line feeds fall at every place in a word.
std::string linesOfEveryLength() {
  std::string text;
  for (std::size_t spaces = 0; spaces < 24; ++spaces) text += std::string(spaces, ' ') + "{}\n";
  return text;
}

// Transcripts that test the byte handling: the decoded text, not the raw bytes, is what the
// engine sees, and how the file is cut into pieces must not show.
const struct {
  const char* name;
  std::string bytes;
} kTranscripts[] = {
    {"plain", kPrompt + "\n" + kAnswer + "\n"},
    {"byte-order mark", "\xEF\xBB\xBF" + kPrompt + "\n" + kAnswer + "\n"},
    {"CRLF line ends", kPrompt + "\r\n" + kAnswer + "\r\n"},
    {"last line without a line feed", kPrompt + "\n" + kAnswer},
    {"invalid UTF-8 in a prompt", R"({"type":"user","message":{"role":"user","content":"bad )" "\xC3\x28\xFF\xE2\x82" R"( bytes"},"timestamp":"2025-06-01T12:00:00.000Z"})" "\n" + kAnswer + "\n"},
    {"a character cut at the end", kPrompt + "\n" + kAnswer + "\n\xE2\x82"},
    {"lines of every length", linesOfEveryLength() + kAnswer},
    {"empty", ""},
};

TEST(TranscriptPieces, JoinToReadFromsTextInCompleteLinesWhateverThePieceSize) {
  TempHome home;
  for (const auto& t : kTranscripts) {
    const fs::path file = home.write(fs::path("p") / (std::string(t.name) + ".jsonl"), t.bytes);
    // 7 bytes is shorter than most lines, so pieces must grow; 64 and 29 cut between lines.
    for (std::size_t pieceBytes : {std::size_t{7}, std::size_t{29}, std::size_t{64}, kTranscriptPieceBytes}) {
      std::vector<std::string> pieces;
      const Result<OpenFile> opened = openRegularFile(file);
      ASSERT_TRUE(opened.ok()) << t.name << ": " << opened.error();
      const Result<std::uint64_t> read =
          readTranscriptPieces(opened.value(), [&](std::string_view piece) { pieces.emplace_back(piece); }, pieceBytes);
      ASSERT_TRUE(read.ok()) << t.name << ": " << read.error();
      EXPECT_EQ(read.value(), t.bytes.size()) << t.name;
      std::string joined;
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) {
          EXPECT_TRUE(pieces[i].ends_with('\n')) << t.name << " piece " << i;
        }
        joined += pieces[i];
      }
      EXPECT_EQ(joined, decodeUtf8Lossy(t.bytes)) << t.name << " in pieces of " << pieceBytes;
    }
  }
}

// Guards the buffer sized from the file's length at the start: a transcript being written
// grows past it. /proc/version says it is empty and yet holds a line.
TEST(TranscriptPieces, ReadAFileToItsEndWhenItIsLongerThanItsSizeSaid) {
  std::ifstream stream("/proc/version");
  const std::string expected((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(expected.empty());
  for (std::size_t pieceBytes : {std::size_t{7}, kTranscriptPieceBytes}) {
    const Result<OpenFile> opened = openRegularFile("/proc/version");
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::string joined;
    const Result<std::uint64_t> read =
        readTranscriptPieces(opened.value(), [&](std::string_view piece) { joined += piece; }, pieceBytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), expected.size());
    EXPECT_EQ(joined, expected) << "in pieces of " << pieceBytes;
  }
}

CommandResult run(std::string_view name, const Json& args) { return testing::runTranscriptCommand(name, args); }

Json modelsJson() { return Json::parse(toJson(builtInCatalog())); }
Json configJson() { return Json::parse(toJson(CoachConfig{})); }

// The fixture transcripts under the projects folder and one file beside it, as listed.
Json listedFixtures(TempHome& home) {
  for (const auto& t : kTranscripts) home.write(fs::path(".claude/projects/p") / (std::string(t.name) + ".jsonl"), t.bytes);
  home.write("outside.jsonl", kPrompt + "\n");
  const CommandResult listed = run("list_transcripts", Json::object());
  EXPECT_TRUE(listed.ok());
  return listed.ok() ? listed.value() : Json::array();
}

TEST(SummarizeTranscripts, GivesPerEntryTheSummaryOfReadFromsTextOrReadFromsError) {
  TempHome home;
  Json entries = listedFixtures(home);
  ASSERT_EQ(entries.size(), std::size(kTranscripts));
  entries.push_back(Json{{"path", (home.dir() / "outside.jsonl").string()}, {"project", "p"}, {"sessionId", "outside"}, {"size", 1}, {"mtimeMs", 2}});
  ASSERT_EQ(mkfifo((home.projects() / "p" / "pipe.jsonl").c_str(), 0600), 0);
  for (const char* name : {"gone.jsonl", "pipe.jsonl", "."}) {
    entries.push_back(Json{{"path", (home.projects() / "p" / name).string()}, {"project", "p"}, {"sessionId", "x"}, {"size", 1}, {"mtimeMs", 2}});
  }

  const CommandResult summaries = run("summarize_transcripts", Json{{"entries", entries}, {"models", modelsJson()}, {"config", configJson()}});
  ASSERT_TRUE(summaries.ok()) << summaries.error();
  ASSERT_EQ(summaries.value().size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CommandResult read = run("read_from", Json{{"path", entries[i]["path"]}, {"offset", 0}});
    const Json& got = summaries.value()[i];
    if (!read.ok()) {
      EXPECT_EQ(got, Json(read.error())) << entries[i]["path"];
      continue;
    }
    const TranscriptInfo entry = readRecord<TranscriptInfo>(toJsonText(entries[i])).value();
    const SessionSummary expected = summarizeTranscript(entry, parseTranscript(read.value()["content"].get<std::string>()),
                                                        builtInCatalog(), CoachConfig{});
    EXPECT_EQ(toJsonText(got), toJson(expected)) << entries[i]["path"];
  }
  EXPECT_TRUE(summaries.value()[entries.size() - 3].get<std::string>().starts_with("path not found: "));
  EXPECT_EQ(summaries.value()[entries.size() - 2], kNotRegularFile);
}

// Guards the reply against a second JSON writer: a model name with a lone surrogate (which
// engine.wasm and the page keep) once failed the whole batch when the host parsed the engine's
// text back.
TEST(SummarizeTranscripts, RepliesWithTheEnginesRecordsAsItWritesThem) {
  TempHome home;
  std::string answer = kAnswer;
  answer.replace(answer.find("claude-sonnet-4-5"), std::string("claude-sonnet-4-5").size(), R"(claude-\ud800)");
  home.write(".claude/projects/p/s.jsonl", kPrompt + "\n" + answer + "\n");
  const CommandResult listed = run("list_transcripts", Json::object());
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed.value().size(), 1u);

  const IpcReply reply = testing::transcriptCommandReply(
      "summarize_transcripts", Json{{"entries", listed.value()}, {"models", modelsJson()}, {"config", configJson()}});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json");
  const TranscriptInfo entry = readRecord<TranscriptInfo>(toJsonText(listed.value()[0])).value();
  const SessionSummary expected =
      summarizeTranscript(entry, parseTranscript(kPrompt + "\n" + answer + "\n"), builtInCatalog(), CoachConfig{});
  ASSERT_EQ(expected.models.size(), 1u);
  EXPECT_EQ(reply.body, "[" + toJson(expected) + "]");
  EXPECT_NE(reply.body.find(R"("models":["claude-\ud800"])"), std::string::npos) << reply.body;
}

// On a first launch the files are parsed ahead of the page's first scan; a file that changed
// since must be read again, whether the parse ahead reached it before or after the change.
TEST(SummarizeTranscripts, TakesAParseMadeAheadOnlyForAFileListedAsItWasParsed) {
  TempHome home;
  home.write(".claude/projects/p/a.jsonl", kPrompt + "\n" + kAnswer + "\n");
  const fs::path grown = home.write(".claude/projects/p/b.jsonl", kPrompt + "\n" + kAnswer + "\n");
  const std::shared_ptr<EarlyListing> early = EarlyListing::start(true);
  const CommandTable table = testing::transcriptCommandTable(early);
  ASSERT_TRUE(testing::runCommand(table, "list_transcripts", Json::object()).ok());
  // Give the parse ahead its chance at both files before one of them grows.
  while (early->parseAhead() == nullptr) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ofstream(grown, std::ios::app) << std::string(kAnswer).replace(kAnswer.find("\"m1\""), 4, "\"m2\"") << "\n";

  const CommandResult listed = testing::runCommand(table, "list_transcripts", Json::object());
  ASSERT_TRUE(listed.ok());
  const Json args{{"entries", listed.value()}, {"models", modelsJson()}, {"config", configJson()}};
  const CommandResult ahead = testing::runCommand(table, "summarize_transcripts", args);
  const CommandResult now = run("summarize_transcripts", args);
  ASSERT_TRUE(ahead.ok()) << ahead.error();
  ASSERT_TRUE(now.ok()) << now.error();
  EXPECT_EQ(ahead.value(), now.value());
  for (const Json& summary : now.value()) {
    EXPECT_EQ(summary["usage"]["output"], summary["sessionId"] == "b" ? 40 : 20) << summary.dump();
  }
}

// The parse ahead runs only on idle cores, so a busy machine may keep it from a file it began
// for long: whoever asks for that file then parses it, and the parse ahead's is dropped.
TEST(ParseAhead, NeverHasTheAskerWaitForAFileStillBeingParsed) {
  const TranscriptInfo held{.path = "p/held.jsonl", .project = "p", .sessionId = "held", .size = 10, .mtimeMs = 1};
  const TranscriptInfo next{.path = "p/next.jsonl", .project = "p", .sessionId = "next", .size = 10, .mtimeMs = 1};
  auto entered = std::make_shared<std::promise<void>>();
  std::future<void> parsing = entered->get_future();
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  const std::shared_ptr<ParseAhead> ahead = ParseAhead::start(
      "/nowhere", {held, next}, kParseAheadMaxBytes,
      [entered, released, heldPath = held.path](const std::string&, const TranscriptInfo& entry) {
        if (entry.path == heldPath) {
          entered->set_value();
          released.wait();
        }
        return std::optional<ParsedTranscript>(ParsedTranscript{});
      });
  parsing.wait();
  EXPECT_FALSE(ahead->take(held).has_value());
  release.set_value();
  // Whether or not the held parse has ended by now, the slot stays taken: nothing is handed
  // over twice.
  ahead->take(next);
  EXPECT_FALSE(ahead->take(held).has_value());
}

TEST(SummarizeTranscripts, AFileWithoutLineEndsCostsOnlyItself) {
  TempHome home;
  home.write(".claude/projects/p/good.jsonl", kPrompt + "\n" + kAnswer + "\n");
  // 100 GB of zeros that take no disk space: analysed whole, it would have to be held whole.
  const fs::path sparse = home.write(".claude/projects/p/sparse.jsonl", "");
  fs::resize_file(sparse, 100'000'000'000);
  const CommandResult listed = run("list_transcripts", Json::object());
  ASSERT_TRUE(listed.ok());
  Json entries = listed.value();
  std::sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) { return a["path"] < b["path"]; });

  const CommandResult summaries = run("summarize_transcripts", Json{{"entries", entries}, {"models", modelsJson()}, {"config", configJson()}});
  ASSERT_TRUE(summaries.ok()) << summaries.error();
  ASSERT_EQ(summaries.value().size(), 2u);
  EXPECT_EQ(summaries.value()[0]["sessionId"], "good");
  EXPECT_EQ(summaries.value()[1], kLineTooLong);
}

// transcript_turns over `path` gives what the page's engine would assemble from read_from's text,
// or read_from's error.
void expectTurnsOfReadFrom(const Json& path) {
  const CommandResult read = run("read_from", Json{{"path", path}, {"offset", 0}});
  const CommandResult turns = run("transcript_turns", Json{{"path", path}});
  if (!read.ok()) {
    ASSERT_FALSE(turns.ok()) << path;
    EXPECT_EQ(turns.error(), read.error()) << path;
    return;
  }
  ASSERT_TRUE(turns.ok()) << path << ": " << turns.error();
  const ParsedTranscript parsed = parseTranscript(read.value()["content"].get<std::string>());
  EXPECT_EQ(toJsonText(turns.value()), toJson(assembleTurns(parsed.events))) << path;
}

TEST(TranscriptTurns, GivesTheTurnsOfReadFromsTextOrReadFromsError) {
  TempHome home;
  const Json listed = listedFixtures(home);
  ASSERT_EQ(listed.size(), std::size(kTranscripts));
  for (const Json& entry : listed) expectTurnsOfReadFrom(entry["path"]);
  for (const fs::path& refused : {home.dir() / "outside.jsonl", home.projects() / "p" / "gone.jsonl", home.projects() / "p"}) {
    expectTurnsOfReadFrom(Json(refused.string()));
  }
}

TEST(TranscriptTurns, GivesTheTurnsOfReadFromsTextOnTheRealTranscripts) {
  const fs::path real = TALLYWISE_REAL_FIXTURES;
  if (!fs::is_directory(real)) GTEST_SKIP() << "no real transcripts on this machine";
  // Each folder there is a projects folder of its own.
  for (const fs::directory_entry& projects : fs::directory_iterator(real)) {
    TempHome home;
    fs::create_directories(home.dir() / ".claude");
    fs::create_directory_symlink(projects.path(), home.projects());
    const CommandResult listed = run("list_transcripts", Json::object());
    ASSERT_TRUE(listed.ok());
    EXPECT_FALSE(listed.value().empty()) << projects.path();
    for (const Json& entry : listed.value()) expectTurnsOfReadFrom(entry["path"]);
  }
}

TEST(SummarizeTranscripts, RefusesArgumentsThatAreNotItsRecords) {
  TempHome home;
  const struct {
    Json args;
    std::string error;
  } cases[] = {
      {Json{{"entries", "x"}, {"models", modelsJson()}, {"config", configJson()}},
       "summarize_transcripts: argument \"entries\" must be a list"},
      {Json{{"entries", Json::array({1})}, {"models", modelsJson()}, {"config", configJson()}},
       "summarize_transcripts: argument \"entries\": "},
      {Json{{"entries", Json::array()}, {"models", modelsJson()}, {"config", Json::array()}},
       "summarize_transcripts: argument \"config\" must be an object"},
  };
  for (const auto& c : cases) {
    const CommandResult result = run("summarize_transcripts", c.args);
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
  }
}

}  // namespace
}  // namespace tallywise
