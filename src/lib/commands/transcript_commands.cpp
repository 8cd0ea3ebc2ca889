#include "transcript_commands.h"

#include <sodium.h>

#include "identity.h"
#include "parse_ahead.h"
#include "projects_root.h"
#include "read_transcript.h"
#include "record_json.h"
#include "scan_log.h"
#include "transcript_analysis.h"

namespace tallywise {
namespace {

// The early listing when it can be taken, else a listing made now.
Result<std::string> currentListing(EarlyListing* early) {
  if (early != nullptr) {
    if (std::optional<std::string> listed = early->take()) return std::move(*listed);
  }
  return listingText();
}

// Tells one listing text from another: equal digests, equal texts (BLAKE2b, 128 bits).
std::string listingDigest(std::string_view text) {
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

Result<std::string> listTranscriptsSinceCommand(EarlyListing* early, const Json& args) {
  Result<std::string> listing = currentListing(early);
  if (!listing.ok()) return listing;
  const std::string digest = listingDigest(listing.value());
  std::string reply = R"({"digest":")" + digest + '"';
  if (digest != args["digest"].get_ref<const std::string&>()) reply += R"(,"entries":)" + listing.value();
  reply += '}';
  return reply;
}

CommandResult readFromCommand(const Json& args) {
  const Result<OpenFile> file = openTranscript(projectsRoot(), args["path"].get_ref<const std::string&>());
  if (!file.ok()) return Failure{file.error()};
  Result<ReadChunk> chunk = readTranscriptFrom(file.value(), args["offset"].get<std::uint64_t>());
  if (!chunk.ok()) return Failure{chunk.error()};
  ReadChunk read = std::move(chunk).value();
  // Member by member: an initializer list would copy the content, which may be hundreds of MB.
  Json reply = Json::object();
  reply["content"] = std::move(read.content);
  reply["nextOffset"] = read.nextOffset;
  return reply;
}

// An argument the command table has checked for its JSON kind, read as the engine's record.
template <class T>
Result<T> engineArgument(const Json& args, const char* name, Result<T> (*read)(std::string_view)) {
  Result<T> value = read(toJsonText(args[name]));
  if (!value.ok()) return Failure{std::string("summarize_transcripts: argument \"") + name + "\": " + value.error()};
  return value;
}

Result<std::string> summarizeTranscriptsCommand(EarlyListing* early, const Json& args) {
  Result<std::vector<TranscriptInfo>> entries = engineArgument(args, "entries", readRecordList<TranscriptInfo>);
  if (!entries.ok()) return Failure{entries.error()};
  Result<ModelList> models = engineArgument(args, "models", readRecordList<ModelPrice>);
  if (!models.ok()) return Failure{models.error()};
  Result<CoachConfig> config = engineArgument(args, "config", readRecord<CoachConfig>);
  if (!config.ok()) return Failure{config.error()};
  JsonWriter reply;
  reply.beginArray();
  const std::shared_ptr<ParseAhead> ahead = early != nullptr ? early->parseAhead() : nullptr;
  for (const Result<SessionSummary>& summary :
       summarizeListedTranscripts(projectsRoot(), entries.value(), models.value(), config.value(), ahead.get())) {
    if (summary.ok()) {
      writeJson(reply, summary.value());
    } else {
      reply.value(summary.error());
    }
  }
  reply.endArray();
  return reply.take();
}

Result<std::string> transcriptTurnsCommand(const Json& args) {
  Result<std::vector<Turn>> turns = transcriptTurns(projectsRoot(), args["path"].get_ref<const std::string&>());
  if (!turns.ok()) return Failure{turns.error()};
  return toJson(turns.value());
}

}  // namespace

std::vector<Command> transcriptCommands(std::shared_ptr<EarlyListing> early) {
  return {
      jsonTextCommand("list_transcripts", {}, [early](const Json&) { return currentListing(early.get()); }),
      jsonTextCommand("list_transcripts_since", {{"digest", ArgKind::text}},
                      [early](const Json& args) { return listTranscriptsSinceCommand(early.get(), args); }),
      workerCommand("read_from", {{"path", ArgKind::text}, {"offset", ArgKind::byteOffset}}, readFromCommand),
      jsonTextCommand("summarize_transcripts",
                    {{"entries", ArgKind::list}, {"models", ArgKind::list}, {"config", ArgKind::record}},
                    [early](const Json& args) { return summarizeTranscriptsCommand(early.get(), args); }),
      jsonTextCommand("transcript_turns", {{"path", ArgKind::text}}, transcriptTurnsCommand),
      syncCommand("projects_root", {}, [](const Json&) -> CommandResult { return Json(displayedProjectsRoot()); }),
      scanLogCommand(),
      scanStoredLogCommand(),
  };
}

Command versionCommand() {
  return syncCommand("app_version", {}, [](const Json&) -> CommandResult { return Json(std::string(kVersion)); });
}

}  // namespace tallywise
